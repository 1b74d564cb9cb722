#pragma once

#include "platform/animation/AnimatorIKListener.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Animator;
class Car_Controller;
class Motorbike_Controller;

// Keeps a driver or rider seated on its vehicle: hands on the wheel or the bars and feet on the pedals or
// pegs by IK, the head turning into the corner with the steering, and the fingers posed from reference hands.
class IKRacer : public Behaviour, public AnimatorIKListener {
    PITLANE_OBJECT(IKRacer, Behaviour)
public:
    Ref<Animator> animator;
    bool enableIK = true;
    Ref<Car_Controller> car_controller;
    Ref<Motorbike_Controller> bike_controller;
    Ref<Transform> rightHandTarget;
    Ref<Transform> leftHandTarget;
    Ref<Transform> leftFootTarget;
    Ref<Transform> rightFootTarget;
    Ref<Transform> driverLookTarget;
    Vector3 seatPosition;
    Ref<Transform> leftHandRef;
    Ref<Transform> rightHandRef;
    float initialDriverLookX = 0;
    float steer = 0;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnAnimatorIK(int layerIndex) override;
};
