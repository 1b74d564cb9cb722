#pragma once

#include "platform/scene/Behaviour.h"

// The two-wheeled vehicle controller, as far as the race core reads and writes it.
class Motorbike_Controller : public Behaviour {
    PITLANE_OBJECT(Motorbike_Controller, Behaviour)
public:
    bool controllable = false;  // no drive, steering or braking while false
    float currentSpeed = 0;     // whole number, in the controller's speed unit
};
