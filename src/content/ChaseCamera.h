#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// A follow camera for the active car tagged "Player": high enough behind it that the cars around it do not
// hide it, looking at a point ahead of it so the road in front fills the upper half of the view. The camera
// swings round after the car's heading and rises and falls after it with some easing; along the road it
// keeps its distance exactly, so the car stays at the same spot on the screen at any speed.
class ChaseCamera : public Behaviour {
    PITLANE_OBJECT(ChaseCamera, Behaviour)
public:
    Ref<Transform> target;  // found by tag when unset
    float distance = 6.6f;  // behind the car, metres
    float height = 3.6f;    // above the car
    float lookHeight = 1;
    float lookAhead = 8;   // metres ahead of the car the camera aims at
    float followRate = 5;  // per second: how quickly the camera swings round after the car's heading
    float heightRate = 4;  // per second: how quickly it follows the car up and down

    void LateUpdate() override;
    // Places the camera at its resting spot behind the target at once.
    void Snap();

    // The camera's spot and aim for a car at `position` heading `yaw` degrees (0 along +z, 90 along +x).
    void Pose(const Vector3& position, float yaw, Vector3& eye, Vector3& aim) const;

private:
    bool placed_ = false;
    float yaw_ = 0;
    float baseHeight_ = 0;
};
