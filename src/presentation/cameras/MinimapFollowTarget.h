#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// Keeps the minimap camera above the player's vehicle, optionally turned with it.
class MinimapFollowTarget : public Behaviour {
    PITLANE_OBJECT(MinimapFollowTarget, Behaviour)
public:
    Ref<Transform> target;
    float height = 100;
    bool followPosition = false;
    bool followRotation = false;

    void Update() override;
    void LateUpdate() override;
};
