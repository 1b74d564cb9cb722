#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// Circles slowly round the player's vehicle, on real time so it keeps turning while the game is paused.
class OrbitAroundCamera : public Behaviour {
    PITLANE_OBJECT(OrbitAroundCamera, Behaviour)
public:
    Ref<Transform> target;
    float distance = 7;
    float height = 1;
    float rotateSpeed = 5;  // degrees per second
    float x = 0;

    void Update() override;
    void LateUpdate() override;
};
