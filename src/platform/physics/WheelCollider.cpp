/*
 * Simulates a wheel as a suspension ray plus a spinning mass, and pushes the resulting forces into
 * the Bullet body that carries it. Within a step, Mount fixes the pose, SuspensionRay gives the
 * segment to cast, and Simulate works on what that ray met. Simulate finds the load first, then
 * spin, slip and tyre force, since each needs the one before; without ground or body, SpinFree
 * advances the spin alone. The contact, spin and suspension length stay in members, from which the
 * public queries answer between steps.
 */
#include "platform/physics/WheelCollider.h"

#include <bit>
#include <cmath>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

PITLANE_DEFINE_TYPE(WheelCollider)
void WheelCollider::Reflect(TypeBuilder<WheelCollider>& type) {
    type.Field("center", &WheelCollider::center)
        .Field("radius", &WheelCollider::radius)
        .Field("mass", &WheelCollider::mass)
        .Field("wheelDampingRate", &WheelCollider::wheelDampingRate)
        .Field("suspensionDistance", &WheelCollider::suspensionDistance)
        .Field("forceAppPointDistance", &WheelCollider::forceAppPointDistance)
        .Field("suspensionSpring", &WheelCollider::suspensionSpring)
        .Field("forwardFriction", &WheelCollider::forwardFriction)
        .Field("sidewaysFriction", &WheelCollider::sidewaysFriction)
        .Field("motorTorque", &WheelCollider::motorTorque)
        .Field("brakeTorque", &WheelCollider::brakeTorque)
        .Field("steerAngle", &WheelCollider::steerAngle);
}

namespace {

// Rolling resistance as a share of the load: what makes a car coast down.
constexpr float kRollingResistance = 0.015f;
// Below this speed slips are measured against it, so a car at rest reads no slip.
constexpr float kSlipSpeedFloor = 0.5f;
// The bump stop behind a fully compressed spring, as a multiple of the spring.
constexpr float kBumpStiffness = 10;

}  // namespace

// 10 radians per second is 10 * 60 / 6.283, about 95.5 rpm.
float WheelCollider::rpm() const { return angularVelocity_ * 60.0f / (2 * Mathf::PI); }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    hit = grounded_ ? hit_ : WheelHit{};
    return grounded_;
}

// Starts from the transform as it is now, not from the pose Mount stored, so the visible wheel
// follows the body between steps. The rotations apply from right to left: spin about the axle
// first, then steering, then the mount; another order would tilt the spin axis wrongly.
void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    const Transform* t = transform();
    Quaternion mount = t->rotation();
    position = t->TransformPoint(center) - (mount * Vector3::up) * suspensionLength_;
    rotation =
        mount * Quaternion::AngleAxis(steerAngle, Vector3::up) * Quaternion::AngleAxis(spinAngle_, Vector3::right);
}

Bounds WheelCollider::bounds() const {
    Vector3 position;
    Quaternion rotation;
    GetWorldPose(position, rotation);
    return Bounds(position, Vector3::one * (2 * radius));
}

// A wheel has no solid shape: it meets the ground through its ray alone. The constant shape key
// follows from this, as no field can call for a new shape.
std::unique_ptr<ColliderShape> WheelCollider::BuildShape(const Vector3&) const { return nullptr; }

Collider::ShapeKey WheelCollider::shapeKey() const { return {6, 0, 0, 0, 0, 0, 0, 0}; }

void WheelCollider::SpinFree(float dt, float inertia) {
    float w = angularVelocity_ + motorTorque * dt / inertia;
    w /= 1 + wheelDampingRate * dt / inertia;
    float hold = Mathf::Max(brakeTorque, 0.0f) * dt / inertia;
    w = Mathf::Abs(w) <= hold ? 0 : w - Mathf::Sign(w) * hold;
    angularVelocity_ = w;
    spinAngle_ = Mathf::Repeat(spinAngle_ + w * dt * Mathf::Rad2Deg, 360);
}

PhysicsObject* WheelCollider::GroundedBody() const {
    PhysicsObject* object = builtOwner_ ? builtOwner_->object_ : nullptr;
    return object && object->inWorld ? object : nullptr;
}

// The first call of a step fixes the pose, and later calls in that step return early, so the ray
// and the forces use the same mount even if the transform moves in between. The initial step
// number is the largest possible, so step 0 is not taken as done.
void WheelCollider::Mount(uint64_t step) {
    if (mountStep_ == step) return;
    mountStep_ = step;
    const Transform* t = transform();
    mountPoint_ = t->TransformPoint(center);
    mountRotation_ = t->rotation();
}

void WheelCollider::SuspensionRay(Vector3& from, Vector3& to) const {
    Vector3 up = mountRotation_ * Vector3::up;
    from = mountPoint_;
    // With the default travel of 0.3 and radius of 0.5 the ray is 0.8 long, just reaching ground
    // that a fully extended wheel would touch.
    to = from - up * (Mathf::Max(suspensionDistance, 0.0f) + Mathf::Max(radius, 0.01f));
}

void WheelCollider::Simulate(PhysicsWorld& world, float dt, const PhysicsRayHit& ground) {
    float r = Mathf::Max(radius, 0.01f);
    // Radius and inertia are divisors below, so both have a positive floor.
    float inertia = Mathf::Max(0.5f * mass * r * r, 1e-3f);
    float travel = Mathf::Max(suspensionDistance, 0.0f);
    // Cleared before the early return, so a wheel that leaves the ground keeps no old contact and
    // hangs at full travel.
    grounded_ = false;
    hit_ = WheelHit{};
    suspensionLength_ = travel;

    PhysicsObject* object = GroundedBody();
    if (!object || !ground.collider) {
        SpinFree(dt, inertia);
        return;
    }
    btRigidBody* rigid = object->rigid();
    Mount(world.stepCount_);
    const Quaternion& mountRotation = mountRotation_;
    Vector3 up = mountRotation * Vector3::up;

    grounded_ = true;
    // A ray distance of 0.7 with radius 0.5 leaves the suspension 0.2 long. Ground nearer than the
    // radius gives 0, and the bump stop below handles the remainder.
    float length = Mathf::Clamp(ground.distance - r, 0.0f, travel);
    suspensionLength_ = length;

    Vector3 normal = ground.normal;
    // Most steps steer as the last did (a rear wheel never does): the turn is kept for its angle.
    if (!steerTurnKnown_ || std::bit_cast<uint32_t>(steerAngle) != std::bit_cast<uint32_t>(steerTurnAngle_)) {
        // The angles are compared bit by bit, so even a NaN matches itself and is not worked out
        // again on each step.
        steerTurnKnown_ = true;
        steerTurnAngle_ = steerAngle;
        steerTurn_ = Quaternion::AngleAxis(steerAngle, Vector3::up);
    }
    Vector3 heading = mountRotation * steerTurn_ * Vector3::forward;
    // Removes the part of the heading along the ground normal, so tyre forces act along the
    // surface. If the wheel points straight into the ground almost nothing is left, and the axle
    // crossed with the normal supplies the direction.
    Vector3 forward = heading - normal * Vector3::Dot(heading, normal);
    if (forward.sqrMagnitude() < 1e-8f) forward = Vector3::Cross(mountRotation * Vector3::right, normal);
    forward.Normalize();
    Vector3 side = Vector3::Cross(normal, forward).normalized();

    btVector3 center = rigid->getCenterOfMassPosition();
    // Bullet expects an offset from the centre of mass here, and the result includes the body's
    // turning as well as its travel.
    Vector3 velocity = FromBt(rigid->getVelocityInLocalPoint(ToBt(ground.point) - center));
    btRigidBody* other = nullptr;
    if (ground.object->kind == PhysicsObject::Kind::Body && !ground.object->body->isKinematic()) {
        // On a movable body, slip is measured relative to that body, which also receives the
        // opposite force at the end.
        other = ground.object->rigid();
        velocity -= FromBt(other->getVelocityInLocalPoint(ToBt(ground.point) - other->getCenterOfMassPosition()));
    }

    // Suspension: the body's share of weight, plus the spring about its rest length and the damper.
    float closing = -Vector3::Dot(velocity, up);
    float rest = Mathf::Clamp01(suspensionSpring.targetPosition) * travel;
    // At the rest length the spring term is zero, so this load alone carries the body's share of
    // weight. Compressed 0.05 beyond rest, a spring of 35000 adds 1750 newtons.
    float load = sprungMass_ * static_cast<float>(world.gravity().length());
    float force = load + suspensionSpring.spring * (rest - length) + suspensionSpring.damper * closing;
    if (ground.distance < r) force += kBumpStiffness * suspensionSpring.spring * (r - ground.distance);
    // The ground can push but not pull, even when the damper resists a fast rebound.
    force = Mathf::Max(force, 0.0f);

    float longitudinal = Vector3::Dot(velocity, forward);
    float lateral = Vector3::Dot(velocity, side);
    hit_.point = ground.point;
    hit_.normal = normal;
    hit_.forwardDir = forward;
    hit_.sidewaysDir = side;
    hit_.collider = ground.collider;
    hit_.force = force;

    // Forces do not move a kinematic body, so the wheel simply rolls at ground speed, and its
    // reported slips stay 0 from the cleared hit.
    if (builtOwner_->isKinematic()) {
        angularVelocity_ = longitudinal / r;
        spinAngle_ = Mathf::Repeat(spinAngle_ + angularVelocity_ * dt * Mathf::Rad2Deg, 360);
        return;
    }

    // The wheel's spin before the tyre acts: motor, damping, then brakes and
    // rolling resistance, which hold a wheel still rather than turn it back.
    float w = angularVelocity_ + motorTorque * dt / inertia;
    w /= 1 + wheelDampingRate * dt / inertia;
    // An angular impulse, compared with the wheel's angular momentum. At inertia 2.5, a spin of
    // 0.5 carries 1.25; a brake of 100 over 0.02 seconds offers 2, so the wheel locks and at least
    // 0.75 is left to resist the tyre.
    float hold = (Mathf::Max(brakeTorque, 0.0f) + kRollingResistance * force * r) * dt;
    bool locked = Mathf::Abs(w) * inertia <= hold;
    float holdLeft = 0;
    if (locked) {
        holdLeft = hold - Mathf::Abs(w) * inertia;
        w = 0;
    } else {
        w -= Mathf::Sign(w) * hold / inertia;
    }

    // A tyre surface at 11 over ground passing at 10 has a forward slip of 1 / 11, about 0.09. A
    // locked wheel reads -1 once the ground speed reaches the floor.
    float surface = w * r;
    float forwardSlip = (surface - longitudinal) /
                        Mathf::Max(Mathf::Max(Mathf::Abs(longitudinal), Mathf::Abs(surface)), kSlipSpeedFloor);
    float sidewaysSlip = std::atan2(lateral, Mathf::Max(Mathf::Abs(longitudinal), kSlipSpeedFloor));

    // Both slips share one grip: each curve is read at the combined slip,
    // measured in units of its own extremum, and pulls along its share of it.
    float grip = 1;
    if (const PhysicMaterial* surfaceMaterial = ground.collider ? ground.collider->effectiveMaterial() : nullptr)
        grip = Mathf::Max(surfaceMaterial->dynamicFriction, 0.0f);
    float peakForward = Mathf::Max(forwardFriction.extremumSlip, 1e-3f);
    float peakSideways = Mathf::Max(sidewaysFriction.extremumSlip, 1e-3f);
    // With the default curves, slips of 0.2 forward and 0.1 sideways are each 0.5 of their peak.
    // They combine to 0.71, and each direction then takes 0.71 of its curve's value there. Without
    // this, full grip would be available both ways at once.
    float sx = forwardSlip / peakForward, sy = sidewaysSlip / peakSideways;
    float combined = std::sqrt(sx * sx + sy * sy);
    float fx = 0, fy = 0;
    if (combined > 1e-6f) {
        fx = force * grip * forwardFriction.Evaluate(combined * peakForward) * (sx / combined);
        fy = -force * grip * sidewaysFriction.Evaluate(combined * peakSideways) * (sy / combined);
    }
    // Never more than what ends the slip within this step: a stiff tyre at a
    // 50 Hz step would otherwise overshoot and shake.
    float share = Mathf::Max(sprungMass_, Mathf::Max(mass, 1.0f));
    float wheelTerm = locked ? 0 : r * r / inertia;
    // A force changes the slip speed in two ways: by turning the wheel (r * r / inertia) and by
    // moving the body (1 / share). With r 0.5, inertia 2.5, share 300 and dt 0.02, a difference of
    // 1 is ended by about 484 newtons. A locked wheel does not turn, so its term is 0.
    float stopForward = (surface - longitudinal) / (dt * (wheelTerm + 1 / share));
    if (Mathf::Abs(fx) > Mathf::Abs(stopForward)) fx = stopForward;
    // Sideways motion has no wheel spin to change, so the mass alone sets the limit.
    float stopSideways = -lateral * share / dt;
    if (Mathf::Abs(fy) > Mathf::Abs(stopSideways)) fy = stopSideways;

    // The tyre's reaction turns the wheel; a held wheel turns only once it beats the brake.
    float reaction = -fx * r * dt;
    // Only what exceeds the unused brake impulse becomes spin: a reaction of 0.9 against 0.75 left
    // over, at inertia 2.5, gives 0.06 radians per second.
    if (locked)
        w = Mathf::Abs(reaction) > holdLeft ? Mathf::Sign(reaction) * (Mathf::Abs(reaction) - holdLeft) / inertia : 0;
    else
        w += reaction / inertia;
    angularVelocity_ = w;
    spinAngle_ = Mathf::Repeat(spinAngle_ + w * dt * Mathf::Rad2Deg, 360);

    Vector3 push = up * force + forward * fx + side * fy;
    Vector3 at = ground.point + up * forceAppPointDistance;
    rigid->applyForce(ToBt(push), ToBt(at) - center);
    // Bullet does not move a sleeping body, so a driven wheel wakes its own. The suspension force
    // alone does not, which lets a parked vehicle sleep.
    if (motorTorque != 0) rigid->activate(true);
    if (other) {
        other->applyForce(ToBt(-push), ToBt(ground.point) - other->getCenterOfMassPosition());
        if (push.sqrMagnitude() > 0) other->activate(true);
    }

    // The reported forward slip uses the speeds estimated after the tyre force, while the sideways
    // slip is the one the force was computed from.
    float longitudinalAfter = longitudinal + fx * dt / share;
    float surfaceAfter = w * r;
    hit_.forwardSlip = (surfaceAfter - longitudinalAfter) /
                       Mathf::Max(Mathf::Max(Mathf::Abs(longitudinalAfter), Mathf::Abs(surfaceAfter)), kSlipSpeedFloor);
    hit_.sidewaysSlip = sidewaysSlip;
}
