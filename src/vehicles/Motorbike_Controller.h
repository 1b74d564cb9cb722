#pragma once

#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class AudioSource;
class Rigidbody;
class WheelCollider;
class Wheels;

// The physics controller of a two-wheeled racer. A driver writes motorInput, brakeInput, steerInput and
// usingNitro; the bike turns them into rear-wheel torque, steering and pushes, keeps its body upright and
// leans only the visible chassis into turns. Other components use only the shared vehicle fields
// (motorInput ... _speedUnit, controllable, currentSpeed, topSpeed, currentGear, nitroCapacity).
class Motorbike_Controller : public Behaviour {
    PITLANE_OBJECT(Motorbike_Controller, Behaviour)
public:
    enum class SpeedUnit { MPH = 0, KPH = 1 };

    SpeedUnit _speedUnit = SpeedUnit::MPH;
    Ref<Transform> frontWheelTransform;
    Ref<Transform> rearWheelTransform;
    std::vector<Ref<Transform>> wheeltransformList;
    Ref<WheelCollider> frontWheelCollider;
    Ref<WheelCollider> rearWheelCollider;
    std::vector<Ref<WheelCollider>> wheelcolliderList;
    std::vector<Ref<Wheels>> wheelsComponent;
    float forwardSlipLimit = 0.4f;
    float sidewaySlipLimit = 0.35f;
    float engineTorque = 1000;
    float brakeTorque = 1000;
    float maxSteerAngle = 30;
    float topSpeed = 150;
    float boost = 2000;
    float currentSpeed = 0;  // whole number, in _speedUnit, never negative
    float brakeForce = 8000;
    int numberOfGears = 6;
    int currentGear = 1;
    std::vector<float> gearSpeeds;
    Ref<Rigidbody> rigid;
    Vector3 centerOfMass;
    float downforce = 100;
    float leanAmount = 60;
    float maxLeanAngle = 40;
    float leanDamping = 2.5f;
    float steerHelper = 0.5f;
    float traction = 0.5f;
    float lean = 0;
    Ref<AudioSource> engineAudioSource;
    Ref<AudioSource> nitroAudioSource;
    std::shared_ptr<AudioClip> engineSound;
    std::shared_ptr<AudioClip> nitroSound;
    std::vector<std::shared_ptr<AudioClip>> crashSounds;
    bool controllable = false;  // no drive, steering, braking, assist or nitro while false
    bool reversing = false;
    bool enableSlipstream = false;
    bool enableNitro = false;
    bool usingNitro = false;
    Ref<GameObject> chassis;
    Ref<GameObject> handlebars;
    Ref<GameObject> brakelightGroup;
    float speedLimit = 150;
    Vector3 velocityDir;
    float currentRotation = 0;
    float topspeedCache = 150;
    float slipstreamRayHeight = 0;
    float slipstreamRayLength = 20;
    float slipstreamStrength = 2.5f;
    float nitroStrength = 5;
    float nitroRegenerationRate = 0.1f;
    float nitroDepletionRate = 0.25f;
    float nitroCapacity = 1;
    float nitroAddedSpeed = 20;
    float nitroTopSpeed = 170;
    Ref<GameObject> nitroGroup;
    float motorInput = 0;
    float brakeInput = 0;
    float steerInput = 0;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;

private:
    void ShiftGears();
    void EngineSound();
    void WheelSpin();
    void WheelAllignment(float dt);
    void CalculateSpeed();
    void Ride();
    void Brake();
    void SteerHelper();
    void Traction();
    void SpeedLimiter();
    void ApplyDownforce();
    void ChassisLean();
    void Slipstream();
    void Nitro();
    bool Ready() const;
};
