#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// The minimap pointer that follows a racer; the race controller sets its target.
class RacerPointer : public Behaviour {
    PITLANE_OBJECT(RacerPointer, Behaviour)
public:
    Ref<Transform> target;
};
