#pragma once

#include "platform/ui/PointerEventData.h"

// Hears a press and release that both happened over it.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& event) = 0;
};
