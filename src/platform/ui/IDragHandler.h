#pragma once

#include "platform/ui/PointerEventData.h"

// Hears a pointer that went down on it move while held.
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData&) {}
    virtual void OnDrag(PointerEventData& event) = 0;
    virtual void OnEndDrag(PointerEventData&) {}
    // A few pixels of wobble do not start a drag, unless the handler wants
    // every movement (touch steering, sliders).
    virtual bool useDragThreshold() const { return true; }
};
