#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// The start of a lap's route markers: the first racer through switches every marker under WayPoint back on.
// It fires once until its arming trigger (PostionCheckStart) has been passed.
class StartPositionCheck : public Behaviour {
    PITLANE_OBJECT(StartPositionCheck, Behaviour)
public:
    static inline Ref<StartPositionCheck> Instance;

    Ref<GameObject> WayPoint;
    bool check = true;

    void Awake() override;
    void OnTriggerEnter(Collider* other) override;
};
