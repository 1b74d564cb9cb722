#pragma once

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/TypeInfo.h"

// One physics step of one vehicle, in world space: 17 floats, nothing else, so a long race's
// recording stays one flat block per racer.
struct VehicleState {
    PITLANE_RECORD(VehicleState)
    Vector3 Position;
    Quaternion Rotation;
    Vector3 Velocity;
    Vector3 AngularVelocity;
    float Throttle = 0;
    float Brake = 0;
    float Handbrake = 0;  // always 0 for motorbikes
    float Steer = 0;
};

// The local rotation of a motorbike's leaning chassis in one physics step.
struct MotorbikeChassisState {
    PITLANE_RECORD(MotorbikeChassisState)
    Quaternion chassisRot;
};
