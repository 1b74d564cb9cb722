#pragma once

#include "platform/ui/PointerEventData.h"

// A UI component that hears a pointer go down over it (the nearest one up the hierarchy takes it).
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& event) = 0;
};
