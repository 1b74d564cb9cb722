#pragma once

#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Statistics;

// The floating name tag over an opponent; the race controller sets its target
// and places it with Initialize.
class RacerName : public Behaviour {
    PITLANE_OBJECT(RacerName, Behaviour)
public:
    Ref<Transform> target;
    Ref<Statistics> target_stats;
    Vector3 positionOffset{0, 1.5f, 0.5f};  // world axes, not turned with the target
    Ref<GameObject> player;

    // Puts the tag above the target, turned like it, and hangs it on the target.
    void Initialize();
};
