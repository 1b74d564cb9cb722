#pragma once

#include "platform/ui/PointerEventData.h"

// A UI component that hears a pointer come over its object or a child of it.
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& event) = 0;
};
