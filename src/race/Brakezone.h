#pragma once

#include "platform/scene/Component.h"

// A trigger volume inside which AI drivers slow down to a target speed.
class Brakezone : public Component {
    PITLANE_OBJECT(Brakezone, Component)
public:
    float targetSpeed = 50;
};
