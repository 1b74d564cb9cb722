#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// The minimap pointer that follows a racer from high above, turned to its heading; the race controller sets
// its target.
class RacerPointer : public Behaviour {
    PITLANE_OBJECT(RacerPointer, Behaviour)
public:
    Ref<Transform> target;
    float height = 25;
    float wantedHeight = 0;  // fixed when the pointer starts

    void Start() override;
    void Update() override;
};
