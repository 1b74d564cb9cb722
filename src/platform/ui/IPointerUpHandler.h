#pragma once

#include "platform/ui/PointerEventData.h"

// Hears the release of a pointer that went down on it, wherever the release happens.
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& event) = 0;
};
