#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// A plain follow camera: behind and above the active car tagged "Player", easing after it.
class ChaseCamera : public Behaviour {
    PITLANE_OBJECT(ChaseCamera, Behaviour)
public:
    Ref<Transform> target;  // found by tag when unset
    float distance = 7;
    float height = 2.6f;
    float lookHeight = 1;
    float followRate = 6;  // per second; higher follows more tightly

    void LateUpdate() override;
    // Places the camera at its resting spot behind the target at once.
    void Snap();
};
