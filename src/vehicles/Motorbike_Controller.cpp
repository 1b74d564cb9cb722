/*
 * Runs a two-wheeler whose physical body stays upright while only its chassis model leans. The
 * rear wheel takes the drive and braking torque, and the front wheel steers. Both loops wait for
 * Ready. A physics step rides, limits the speed, adds downforce, leans the chassis and last stores
 * the local velocity that decides on reversing in the next step. A frame updates gear and slip
 * flags, then the rounded speed that the physics steps compare with the limit.
 */
#include "vehicles/Motorbike_Controller.h"

#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/RenderSystem.h"
#include "race/DriftPointController.h"
#include "replay/GhostVehicle.h"
#include "replay/ReplayManager.h"
#include "vehicles/VehicleMath.h"
#include "vehicles/VehicleShared.h"
#include "vehicles/Wheels.h"

PITLANE_DEFINE_TYPE(Motorbike_Controller)

void Motorbike_Controller::Reflect(TypeBuilder<Motorbike_Controller>& type) {
    using M = Motorbike_Controller;
    VehicleShared::ReflectSharedFields(type);
    type.Field("frontWheelTransform", &M::frontWheelTransform)
        .Field("rearWheelTransform", &M::rearWheelTransform)
        .Field("frontWheelCollider", &M::frontWheelCollider)
        .Field("rearWheelCollider", &M::rearWheelCollider)
        .Field("leanAmount", &M::leanAmount)
        .Field("maxLeanAngle", &M::maxLeanAngle)
        .Field("leanDamping", &M::leanDamping)
        .Field("lean", &M::lean)
        .Field("chassis", &M::chassis)
        .Field("handlebars", &M::handlebars);
}

bool Motorbike_Controller::Ready() const {
    // The list is empty until Start has run, so its size is tested before it is indexed.
    return rigid && frontWheelCollider && rearWheelCollider && wheelsComponent.size() == 2 && wheelsComponent[0] &&
           wheelsComponent[1];
}

void Motorbike_Controller::Start() {
    rigid = GetComponent<Rigidbody>();
    if (rigid) {
        rigid->SetCenterOfMass(centerOfMass);
        // Without this the bike would topple, as two wheels in line give no support sideways.
        rigid->constraints = RigidbodyConstraints::FreezeRotationZ;
        rigid->drag = 0.01f;
        rigid->angularDrag = 0;
        rigid->maxAngularVelocity = 2;
    }

    wheeltransformList.clear();
    wheelcolliderList.clear();
    wheelsComponent.clear();
    // Each pass adds to all three lists, so index 0 is the front wheel and 1 the rear one in each.
    // A missing collider still leaves a null in its place.
    for (auto [visual, collider] :
         {std::pair{frontWheelTransform, frontWheelCollider}, std::pair{rearWheelTransform, rearWheelCollider}}) {
        wheeltransformList.push_back(visual);
        wheelcolliderList.push_back(collider);
        wheelsComponent.push_back(collider ? collider->GetComponent<Wheels>() : nullptr);
    }
    for (const Ref<Wheels>& wheel : wheelsComponent)
        if (wheel) wheel->SetupWheelCollider(150, 60000, 4500);
    if (!Ready())
        Log::Error("Motorbike_Controller on '" + gameObject()->name +
                   "' needs a rigid body and front and rear wheel colliders that each carry Wheels");

    VehicleShared::FinishStartUp(*this);
}

void Motorbike_Controller::Update() {
    if (!Ready()) return;
    ShiftGears();
    WheelSpin();
    // The wheel models and handlebars only matter to a renderer; a simulated race has none.
    if (RenderSystem::enabled) WheelAllignment(Time::deltaTime);
    // Comes last, so ShiftGears worked with the previous frame's speed.
    CalculateSpeed();
}

void Motorbike_Controller::FixedUpdate() {
    if (!Ready()) return;
    Ride();
    SpeedLimiter();
    if (RenderSystem::enabled) WheelAllignment(Time::fixedDeltaTime);
    ApplyDownforce();
    ChassisLean();
    velocityDir = transform()->InverseTransformDirection(rigid->velocity());
}

void Motorbike_Controller::ShiftGears() {
    // The driven rear wheel supplies the rpm, where the car reads its front left wheel.
    currentGear = VehicleMath::ShiftGear(currentGear, currentSpeed, rearWheelCollider->rpm(), gearSpeeds);
    VehicleShared::EngineSound(*this);
}

void Motorbike_Controller::WheelSpin() {
    auto* drift = GetComponent<DriftPointController>();
    for (size_t i = 0; i < wheelcolliderList.size(); ++i) {
        WheelHit hit;
        wheelcolliderList[i]->GetGroundHit(hit);
        wheelsComponent[i]->shouldEmit =
            Mathf::Abs(hit.forwardSlip) >= forwardSlipLimit || Mathf::Abs(hit.sidewaysSlip) >= sidewaySlipLimit;
        if (drift) drift->drifting = Mathf::Abs(hit.sidewaysSlip) >= 0.2f;
    }
}

void Motorbike_Controller::WheelAllignment(float dt) {
    for (size_t i = 0; i < wheeltransformList.size(); ++i) {
        if (!wheeltransformList[i]) continue;
        // Turns revolutions per minute into degrees: 600 rpm is 10 turns or 3600 degrees a second,
        // so a dt of 0.02 adds 72 degrees.
        wheeltransformList[i]->Rotate(Vector3(wheelcolliderList[i]->rpm() / 60 * 360 * dt, 0, 0));
    }
    const float steer = frontWheelCollider->steerAngle;
    if (frontWheelTransform) {
        const Vector3 euler = frontWheelTransform->localEulerAngles();
        frontWheelTransform->SetLocalEulerAngles(Vector3(euler.x, steer - euler.z, euler.z));
    }
    if (handlebars)
        handlebars->transform()->SetRotation(frontWheelCollider->transform()->rotation() *
                                             Quaternion::Euler(0, steer, 0));
}

void Motorbike_Controller::CalculateSpeed() {
    currentSpeed = VehicleMath::RoundedSpeed(rigid->velocity().magnitude(), static_cast<int>(_speedUnit));
}

void Motorbike_Controller::Ride() {
    if (!controllable) return;

    if (currentSpeed <= speedLimit)
        rearWheelCollider->motorTorque = reversing ? -engineTorque * brakeInput : engineTorque * motorInput;

    // At topSpeed the Lerp factor is 1/3, so a maxSteerAngle of 30 narrows to 25 degrees.
    const float steerLimit = Mathf::Lerp(maxSteerAngle, maxSteerAngle * 0.5f, currentSpeed / (topSpeed * 3));
    frontWheelCollider->steerAngle = Mathf::Clamp(steerLimit * steerInput, -maxSteerAngle, maxSteerAngle);

    // Follows the drive torque, because braking puts the rear motorTorque back to 0.
    Brake();
    SteerHelper();
    Traction();

    // Decided after braking, so this step's brake used the previous step's state.
    if (brakeInput > 0 && velocityDir.z <= 0.01f) {
        reversing = true;
        // In the same unit as currentSpeed, so the bike only creeps backwards.
        speedLimit = 10;
    } else {
        reversing = false;
        speedLimit = topSpeed;
    }

    if (currentSpeed < speedLimit && motorInput > 0) rigid->AddForce(transform()->forward() * boost);

    if (enableSlipstream) VehicleShared::Slipstream(*this);
    if (enableNitro) VehicleShared::Nitro(*this);
}

void Motorbike_Controller::Brake() {
    // While reversing, the pedal drives the bike backwards in Ride, so the brakes are released in
    // the other branch.
    if (!reversing && brakeInput > 0) {
        rigid->AddForce(-transform()->forward() * brakeForce);
        rearWheelCollider->brakeTorque = brakeInput * brakeTorque;
        rearWheelCollider->motorTorque = 0;
    } else {
        frontWheelCollider->brakeTorque = 0;
        rearWheelCollider->brakeTorque = 0;
    }
    VehicleShared::CoastingDrag(*this);
    // Lit by the brake as on the cars; no driver ever gives negative throttle.
    if (brakelightGroup) brakelightGroup->SetActive(brakeInput > 0.3f);
}

void Motorbike_Controller::SteerHelper() {
    for (const Ref<WheelCollider>& wheel : wheelcolliderList) {
        WheelHit hit;
        wheel->GetGroundHit(hit);
        // A zero normal means the wheel has no contact; turning the velocity then would steer the
        // bike in the air.
        if (hit.normal == Vector3::zero) return;
    }
    VehicleShared::TurnVelocityWithHeading(*this, steerHelper);
}

void Motorbike_Controller::Traction() {
    WheelFrictionCurve curve = rearWheelCollider->sidewaysFriction;
    // Rewritten in each controlled step, so a change to traction takes effect at once; 0.5 gives a
    // stiffness of 1.5.
    curve.stiffness = traction + 1;
    rearWheelCollider->sidewaysFriction = curve;
}

void Motorbike_Controller::SpeedLimiter() {
    if (currentSpeed <= speedLimit) return;
    // Converts the limit from the displayed unit to that of the rigid body's velocity.
    const float limit = speedLimit / VehicleMath::SpeedFactor(static_cast<int>(_speedUnit));
    rigid->SetVelocity(rigid->velocity().normalized() * limit);
    rearWheelCollider->motorTorque = 0;
}

void Motorbike_Controller::ApplyDownforce() {
    rigid->AddForce(-transform()->up() * downforce * rigid->velocity().magnitude());
}

void Motorbike_Controller::ChassisLean() {
    if (!chassis) return;
    // Replay and ghost playback pose the chassis themselves.
    if (ReplayManager::instance && ReplayManager::instance->replayState == ReplayState::Playing) return;
    if (auto* ghost = GetComponent<GhostVehicle>(); ghost && ghost->play) return;

    const float yawRate = transform()->InverseTransformDirection(rigid->angularVelocity()).y;
    // Forward travel gives -1, standstill or backward travel gives 1, so the lean changes sides
    // when the bike rolls back. With leanAmount 20 and a yaw rate of 0.5 going forwards, the
    // target is -10.
    const float side = transform()->InverseTransformDirection(rigid->velocity()).z > 0 ? -1.0f : 1.0f;
    const float target = leanAmount * side * yawRate;
    // Closes a share of the gap in each step: from 0 towards -10 with a share of 0.1, the lean
    // becomes -1. The clamp then bounds it on both sides.
    lean = Mathf::Clamp(Mathf::Lerp(lean, target, Time::deltaTime * leanDamping), -maxLeanAngle, maxLeanAngle);

    Transform* body = chassis->transform();
    // The chassis keeps its yaw, loses any pitch and takes the lean as roll.
    body->SetLocalRotation(Quaternion::Euler(0, body->localRotation().eulerAngleY(), lean));
    // The physical bike never rolls; only its chassis leans.
    const Vector3 euler = transform()->eulerAngles();
    transform()->SetRotation(Quaternion::Euler(euler.x, euler.y, 0));
    const Vector3 scale = transform()->localScale();
    // Starts from the configured centre each time, not the current one, so the scale does not
    // build up: y -0.3 at scale 2 stays at -0.6.
    rigid->SetCenterOfMass(Vector3(centerOfMass.x * scale.x, centerOfMass.y * scale.y, centerOfMass.z * scale.z));
}

void Motorbike_Controller::OnCollisionEnter(const Collision& collision) {
    VehicleShared::CrashSounds(*this, collision);
}
