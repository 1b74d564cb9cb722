#pragma once

#include "platform/ui/PointerEventData.h"

// A UI component that hears a pointer leave its object and its children.
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& event) = 0;
};
