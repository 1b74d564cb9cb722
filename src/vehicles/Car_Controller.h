/*
 * Declares the car's tuning values, wheel references, driver inputs and running state as public
 * members, which the shared vehicle helpers and the driver work on directly. The single steps are
 * private and run in a fixed order from Update and FixedUpdate.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class AudioSource;
class DriftPointController;
class Rigidbody;
class WheelCollider;
class Wheels;

// The physics controller of a four-wheeled racer. A driver writes motorInput, brakeInput, steerInput,
// handbrakeInput and usingNitro; the car turns them into motor, brake and handbrake torque, steering and
// pushes, and keeps its gear, speed read-out, sounds and lights. It offers the same shared vehicle fields
// as Motorbike_Controller.
class Car_Controller : public Behaviour {
    PITLANE_OBJECT(Car_Controller, Behaviour)
public:
    // DrivenLeft and DrivenRight choose the axle by this: FWD means the front wheels, otherwise
    // the rear ones are driven.
    enum class Propulsion { RWD = 0, FWD = 1 };
    // Handed to VehicleMath as an integer, so the numbers must keep the meaning they have there.
    enum class SpeedUnit { MPH = 0, KPH = 1 };

    Propulsion _propulsion = Propulsion::RWD;
    SpeedUnit _speedUnit = SpeedUnit::MPH;
    Ref<Transform> FL_Wheel;
    Ref<Transform> FR_Wheel;
    Ref<Transform> RL_Wheel;
    Ref<Transform> RR_Wheel;
    // Filled in Start, like the two lists of colliders and Wheels, in the order front left, front
    // right, rear left, rear right. A null entry is skipped when the wheel models are posed.
    std::vector<Ref<Transform>> wheeltransformList;
    Ref<WheelCollider> FL_WheelCollider;
    Ref<WheelCollider> FR_WheelCollider;
    Ref<WheelCollider> RL_WheelCollider;
    Ref<WheelCollider> RR_WheelCollider;
    std::vector<Ref<WheelCollider>> wheelcolliderList;
    // Holds a null where a collider is missing; Ready then keeps the car idle.
    std::vector<Ref<Wheels>> wheelsComponent;
    float engineTorque = 800;
    float brakeTorque = 2000;
    float handbrakeTourque = 6000;
    float maxSteerAngle = 30;
    float topSpeed = 150;
    float boost = 100;
    float currentSpeed = 0;  // whole number, in _speedUnit, never negative
    float maxReverseSpeed = 75;
    // The steering lock at the present speed, before steerInput scales it.
    float currentSteerAngle = 0;
    float brakeForce = 15000;
    int numberOfGears = 6;
    int currentGear = 1;
    std::vector<float> gearSpeeds;
    Ref<Rigidbody> rigid;
    Vector3 centerOfMass;
    float antiRollAmount = 8000;
    float downforce = 50;
    float steerHelper = 0.8f;
    float traction = 0.5f;
    float forwardSlipLimit = 0.4f;
    float sidewaySlipLimit = 0.35f;
    Ref<AudioSource> engineAudioSource;
    Ref<AudioSource> nitroAudioSource;
    std::shared_ptr<AudioClip> engineSound;
    std::shared_ptr<AudioClip> nitroSound;
    std::vector<std::shared_ptr<AudioClip>> crashSounds;
    bool controllable = false;  // no drive, steering or braking while false
    // Decided in each drive step: true when brakeInput is above 0 and the car is not moving
    // forwards. In the next step the brake pedal then works as reverse throttle.
    bool reversing = false;
    bool enableSlipstream = false;
    bool enableNitro = false;
    bool usingNitro = false;
    bool onPenaltySurface = false;
    Ref<GameObject> brakelightGroup;
    Ref<Transform> steeringWheel;
    // Drive sets it to maxReverseSpeed or topSpeed, in the same unit as currentSpeed.
    float speedLimit = 150;
    // The velocity in the car's own axes, taken at the end of a physics step; z points forwards.
    Vector3 velocityDir;
    float currentRotation = 0;
    float topspeedCache = 150;
    float slipstreamRayHeight = 0;
    float slipstreamRayLength = 20;
    float slipstreamStrength = 2.5f;
    float nitroStrength = 5;
    float addedNitroSpeed = 25;
    float nitroRegenerationRate = 0.1f;
    float nitroDepletionRate = 0.25f;
    float nitroCapacity = 1;
    float nitroAddedSpeed = 20;
    float nitroTopSpeed = 170;
    Ref<GameObject> nitroGroup;
    float motorInput = 0;
    float brakeInput = 0;
    float steerInput = 0;
    float handbrakeInput = 0;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;

private:
    void ShiftGears();
    void WheelAllignment();
    void WheelSpin(DriftPointController* drift);
    void DriftController(DriftPointController* drift);
    void CalculateSpeed();
    void Drive();
    void Brake();
    void SteerHelper();
    void Traction();
    void SpeedLimiter();
    void ApplyDownforce();
    void StabilizerBars();
    void AntiRoll(WheelCollider* left, WheelCollider* right);
    WheelCollider* DrivenLeft() const;
    WheelCollider* DrivenRight() const;
    bool Ready() const;
};
