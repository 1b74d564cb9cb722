#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Statistics;

// The arrow on the player's vehicle that turns toward the route node the racer is heading for, shown while
// the race runs.
class WaypointArrow : public Behaviour {
    PITLANE_OBJECT(WaypointArrow, Behaviour)
public:
    Ref<Statistics> stats;
    Ref<Transform> waypointArrow;
    float rotateSpeed = 2;
    bool show = true;

    void Start() override;
    void Update() override;
};
