/*
 * Runs a four-wheeled car from two loops that share the rigid body, the wheel lists and the last
 * measured speed. Start fixes the wheel order that the index-based code relies on, and both loops
 * do nothing until Ready holds. A physics step turns the driver's inputs into wheel torques and
 * body forces, limits the speed, and last stores the local velocity used to decide on reversing. A
 * frame reads back gear, slip flags, surface flag and rounded speed, which later physics steps
 * compare with the limit.
 */
#include "vehicles/Car_Controller.h"

#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/RenderSystem.h"
#include "race/DriftPointController.h"
#include "race/RaceManager.h"
#include "vehicles/VehicleMath.h"
#include "vehicles/VehicleShared.h"
#include "vehicles/Wheels.h"

PITLANE_DEFINE_TYPE(Car_Controller)

void Car_Controller::Reflect(TypeBuilder<Car_Controller>& type) {
    using C = Car_Controller;
    VehicleShared::ReflectSharedFields(type);
    type.Field("_propulsion", &C::_propulsion)
        .Field("FL_Wheel", &C::FL_Wheel)
        .Field("FR_Wheel", &C::FR_Wheel)
        .Field("RL_Wheel", &C::RL_Wheel)
        .Field("RR_Wheel", &C::RR_Wheel)
        .Field("FL_WheelCollider", &C::FL_WheelCollider)
        .Field("FR_WheelCollider", &C::FR_WheelCollider)
        .Field("RL_WheelCollider", &C::RL_WheelCollider)
        .Field("RR_WheelCollider", &C::RR_WheelCollider)
        .Field("handbrakeTourque", &C::handbrakeTourque)
        .Field("maxReverseSpeed", &C::maxReverseSpeed)
        .Field("currentSteerAngle", &C::currentSteerAngle)
        .Field("antiRollAmount", &C::antiRollAmount)
        .Field("onPenaltySurface", &C::onPenaltySurface)
        .Field("steeringWheel", &C::steeringWheel)
        .Field("addedNitroSpeed", &C::addedNitroSpeed)
        .Field("handbrakeInput", &C::handbrakeInput);
}

// The sizes are tested first because the lists are empty until Start fills them. A list of four
// can still hold nulls, so each entry is tested as well.
bool Car_Controller::Ready() const {
    if (!rigid || wheelcolliderList.size() != 4 || wheelsComponent.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i)
        if (!wheelcolliderList[i] || !wheelsComponent[i]) return false;
    return true;
}

WheelCollider* Car_Controller::DrivenLeft() const {
    return _propulsion == Propulsion::FWD ? FL_WheelCollider.get() : RL_WheelCollider.get();
}

WheelCollider* Car_Controller::DrivenRight() const {
    return _propulsion == Propulsion::FWD ? FR_WheelCollider.get() : RR_WheelCollider.get();
}

void Car_Controller::Start() {
    rigid = GetComponent<Rigidbody>();
    if (rigid) {
        rigid->SetCenterOfMass(centerOfMass);
        rigid->drag = 0.01f;
        rigid->angularDrag = 0;
    }

    // The order front left, front right, rear left, rear right is the same in all three lists, so
    // one index names the same wheel in each.
    wheeltransformList = {FL_Wheel, FR_Wheel, RL_Wheel, RR_Wheel};
    wheelcolliderList = {FL_WheelCollider, FR_WheelCollider, RL_WheelCollider, RR_WheelCollider};
    wheelsComponent.clear();
    // A missing collider still adds a null, which keeps the indexes aligned and lets Ready report
    // the gap.
    for (const Ref<WheelCollider>& collider : wheelcolliderList)
        wheelsComponent.push_back(collider ? collider->GetComponent<Wheels>() : nullptr);
    for (const Ref<Wheels>& wheel : wheelsComponent)
        if (wheel) wheel->SetupWheelCollider(50, 25000, 2000);
    if (!Ready())
        Log::Error("Car_Controller on '" + gameObject()->name +
                   "' needs a rigid body and four wheel colliders that each carry Wheels");

    // Drifting needs a loose, rear-driven car.
    if (RaceManager::instance && RaceManager::instance->_raceType == RaceType::Drift) {
        // With traction 0 the driven tyres get a sideways stiffness of 1 in Traction, instead of
        // 1.5 at the default 0.5; steerHelper 0 makes SteerHelper pass on 0.
        steerHelper = 0;
        traction = 0;
        if (_propulsion == Propulsion::FWD) {
            _propulsion = Propulsion::RWD;
            Log::Info("Setting propulsion to RWD for the drift race");
        }
    }

    VehicleShared::FinishStartUp(*this);
}

void Car_Controller::Update() {
    if (!Ready()) return;
    // Works with the previous frame's speed, since CalculateSpeed runs last.
    ShiftGears();
    // The visible wheels only matter to a renderer; a simulated race has none.
    if (RenderSystem::enabled) WheelAllignment();
    auto* drift = GetComponent<DriftPointController>();
    WheelSpin(drift);
    // Runs after WheelSpin because both write the drifting flag, and the rear-left test is the
    // value that has to stay.
    DriftController(drift);
    // Index 3 is the rear right wheel.
    onPenaltySurface = wheelsComponent[3]->wheelOnPenaltySurface;
    CalculateSpeed();
}

void Car_Controller::FixedUpdate() {
    if (!Ready()) return;
    Drive();
    SpeedLimiter();
    ApplyDownforce();
    StabilizerBars();
    // Stored last, so Drive decides on reversing from the velocity seen in the previous step.
    velocityDir = transform()->InverseTransformDirection(rigid->velocity());
}

void Car_Controller::ShiftGears() {
    currentGear = VehicleMath::ShiftGear(currentGear, currentSpeed, FL_WheelCollider->rpm(), gearSpeeds);
    VehicleShared::EngineSound(*this);
}

void Car_Controller::WheelAllignment() {
    for (size_t i = 0; i < 4; ++i) {
        if (!wheeltransformList[i]) continue;
        Vector3 position;
        Quaternion rotation;
        wheelcolliderList[i]->GetWorldPose(position, rotation);
        wheeltransformList[i]->SetPositionAndRotation(position, rotation);
    }
}

void Car_Controller::WheelSpin(DriftPointController* drift) {
    for (size_t i = 0; i < 4; ++i) {
        WheelHit hit;
        wheelcolliderList[i]->GetGroundHit(hit);
        // Either slip is enough, in either direction: with the default limit of 0.4, a forward
        // slip of -0.45 sets the flag.
        wheelsComponent[i]->shouldEmit =
            Mathf::Abs(hit.forwardSlip) >= forwardSlipLimit || Mathf::Abs(hit.sidewaysSlip) >= sidewaySlipLimit;
        if (drift) drift->drifting = Mathf::Abs(hit.sidewaysSlip) >= 0.2f;
    }
}

// What the drift scorer sees: the rear-left tyre sliding past the car's own limit.
void Car_Controller::DriftController(DriftPointController* drift) {
    if (!drift) return;
    WheelHit hit;
    RL_WheelCollider->GetGroundHit(hit);
    drift->drifting = Mathf::Abs(hit.sidewaysSlip) > sidewaySlipLimit;
}

void Car_Controller::CalculateSpeed() {
    currentSpeed = VehicleMath::RoundedSpeed(rigid->velocity().magnitude(), static_cast<int>(_speedUnit));
}

void Car_Controller::Drive() {
    if (!controllable) return;

    // Over the limit no new torque is written; cutting the old one is left to SpeedLimiter. In
    // reverse the brake pedal is the throttle: engineTorque 800 and brakeInput 0.5 give -400 on
    // each driven wheel.
    if (currentSpeed <= speedLimit) {
        const float torque = reversing ? -engineTorque * brakeInput : engineTorque * motorInput;
        DrivenLeft()->motorTorque = torque;
        DrivenRight()->motorTorque = torque;
    }

    // Has to follow the torque assignment, because braking sets the driven wheels' motorTorque
    // back to 0.
    Brake();
    SteerHelper();
    Traction();

    // The steering lock narrows with speed: with maxSteerAngle 30 and topSpeed 150 it is 30
    // degrees at rest and 22.5 at 150.
    currentSteerAngle = Mathf::Lerp(maxSteerAngle, maxSteerAngle * 0.5f, currentSpeed / (2 * topSpeed));
    const float steer = Mathf::Clamp(currentSteerAngle * steerInput, -maxSteerAngle, maxSteerAngle);
    FL_WheelCollider->steerAngle = steer;
    FR_WheelCollider->steerAngle = steer;

    // Decided after braking, so this step's brake used the previous step's state.
    reversing = brakeInput > 0 && velocityDir.z <= 0.01f;
    speedLimit = reversing ? maxReverseSpeed : topSpeed;

    if (steeringWheel) {
        // Two degrees the other way for each degree of the road wheels, so 15 gives -30; the Lerp
        // below smooths the motion.
        const Quaternion target = transform()->rotation() * Quaternion::Euler(10, 0, -2 * FL_WheelCollider->steerAngle);
        steeringWheel->SetRotation(Quaternion::Lerp(steeringWheel->rotation(), target, 5 * Time::deltaTime));
    }

    if (currentSpeed < speedLimit && motorInput > 0) rigid->AddForce(transform()->forward() * boost);

    if (enableSlipstream) VehicleShared::Slipstream(*this);
    if (enableNitro) VehicleShared::Nitro(*this);
}

void Car_Controller::Brake() {
    // While reversing, the pedal already acts as throttle, so it must not brake here. A handbrake
    // of 0.1 or more also takes over from the pedal.
    if (!reversing && brakeInput > 0 && handbrakeInput < 0.1f) {
        rigid->AddForce(-transform()->forward() * brakeForce);
        for (WheelCollider* wheel : {DrivenLeft(), DrivenRight()}) {
            wheel->brakeTorque = brakeInput * brakeTorque;
            wheel->motorTorque = 0;
        }
    } else {
        // Clears all four wheels before the handbrake is applied below; in the other order the
        // handbrake would be wiped out.
        for (const Ref<WheelCollider>& wheel : wheelcolliderList) wheel->brakeTorque = 0;
    }
    if (handbrakeInput > 0) {
        RL_WheelCollider->brakeTorque = handbrakeInput * handbrakeTourque;
        RR_WheelCollider->brakeTorque = handbrakeInput * handbrakeTourque;
    }
    VehicleShared::CoastingDrag(*this);
    if (brakelightGroup) brakelightGroup->SetActive(brakeInput > 0.3f);
}

void Car_Controller::SteerHelper() {
    for (const Ref<WheelCollider>& wheel : wheelcolliderList) {
        WheelHit hit;
        wheel->GetGroundHit(hit);
        // A single wheel without contact is enough to skip the help.
        if (hit.normal == Vector3::zero) return;  // airborne: the velocity is not ours to turn
    }
    VehicleShared::TurnVelocityWithHeading(*this, steerHelper * 0.5f);
}

void Car_Controller::Traction() {
    WheelFrictionCurve curve = DrivenLeft()->sidewaysFriction;
    curve.stiffness = traction + 1;
    DrivenLeft()->sidewaysFriction = curve;
    DrivenRight()->sidewaysFriction = curve;
}

void Car_Controller::SpeedLimiter() {
    if (currentSpeed <= speedLimit) return;
    // speedLimit is in the displayed unit, so it is converted back to the unit of the rigid body's
    // velocity.
    const float limit = speedLimit / VehicleMath::SpeedFactor(static_cast<int>(_speedUnit));
    rigid->SetVelocity(rigid->velocity().normalized() * limit);
    DrivenLeft()->motorTorque = 0;
    DrivenRight()->motorTorque = 0;
}

void Car_Controller::ApplyDownforce() {
    // Grows with speed: downforce 50 at a velocity of 40 gives 2000, and nothing at rest.
    rigid->AddForce(-transform()->up() * downforce * rigid->velocity().magnitude());
}

// Travel is near 0 for a compressed spring and 1 for an extended one or a wheel in the air. With
// 0.25 left, 0.75 right and antiRollAmount 8000, force is -4000: the left side is pushed up by
// 4000 and the right side down by 4000, against the roll.
void Car_Controller::AntiRoll(WheelCollider* left, WheelCollider* right) {
    auto travel = [](WheelCollider* wheel, bool& grounded) {
        WheelHit hit;
        grounded = wheel->GetGroundHit(hit);
        if (!grounded || wheel->suspensionDistance <= 0) return 1.0f;
        return (-wheel->transform()->InverseTransformPoint(hit.point).y - wheel->radius) / wheel->suspensionDistance;
    };
    bool leftGrounded = false, rightGrounded = false;
    const float travelLeft = travel(left, leftGrounded);
    const float travelRight = travel(right, rightGrounded);
    const float force = (travelLeft - travelRight) * antiRollAmount;
    // A wheel in the air gets no force, while its partner on the ground still does.
    if (leftGrounded) rigid->AddForceAtPosition(left->transform()->up() * -force, left->transform()->position());
    if (rightGrounded) rigid->AddForceAtPosition(right->transform()->up() * force, right->transform()->position());
}

void Car_Controller::StabilizerBars() {
    AntiRoll(FL_WheelCollider, FR_WheelCollider);
    AntiRoll(RL_WheelCollider, RR_WheelCollider);
    // A yaw kick under power helps the car turn in.
    if (RL_WheelCollider->isGrounded() && currentSpeed > 5)
        rigid->AddRelativeTorque(Vector3::up * steerInput * motorInput * 5000);
}

void Car_Controller::OnCollisionEnter(const Collision& collision) { VehicleShared::CrashSounds(*this, collision); }
