/*
 * Carries a component's settings, velocities and forces over to a Bullet rigid body reached
 * through object_, and reads its motion back. While object_ is null, velocities live in the
 * component's own copies, moves go straight to the transform and forces are dropped. Force and
 * torque calls first go through Ready, which brings the Bullet body up to date with the plain
 * public fields. A new kinematic flag or centre of mass marks the world dirty, so that a Sync has
 * to come before the body is used again.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

PITLANE_DEFINE_TYPE(Rigidbody)
void Rigidbody::Reflect(TypeBuilder<Rigidbody>& type) {
    // SetCenterOfMass clears automaticCenterOfMass_, so that flag is listed after centerOfMass to
    // have the last word when values are applied in this order.
    type.Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity)
        .Field("useGravity", &Rigidbody::useGravity)
        .Property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::SetIsKinematic)
        .Field("constraints", &Rigidbody::constraints)
        // A centre given in a file fixes it; a copy then keeps the original's choice.
        .Property("centerOfMass", &Rigidbody::centerOfMass, &Rigidbody::SetCenterOfMass)
        .Field("automaticCenterOfMass", &Rigidbody::automaticCenterOfMass_);
}

// The world lets go of a body in OnDisable, which always runs before it is freed.
Rigidbody::~Rigidbody() = default;

void Rigidbody::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Get()) world->AddBody(this);
}

void Rigidbody::OnDisable() {
    if (PhysicsWorld* world = PhysicsWorld::Get()) world->RemoveBody(this);
}

// A dirty world or body needs a full Sync. Mass, constraints and gravity are plain fields with no
// setter to report a change, so they are compared with the values last built in, and a difference
// refreshes just the mass properties.
PhysicsObject* Rigidbody::Ready() const {
    if (!object_) return nullptr;
    PhysicsWorld* world = PhysicsWorld::Get();
    if (world && (world->dirty() || object_->dirty || !object_->inWorld)) world->Sync();
    if (object_ &&
        (object_->builtMass != mass || object_->builtConstraints != constraints || object_->builtGravity != useGravity))
        world->ApplyMassProperties(*object_);
    return object_;
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    // Nothing is rebuilt here: Ready sees the dirty world and syncs before the next force is
    // applied.
    if (object_)
        if (PhysicsWorld* world = PhysicsWorld::Get()) world->MarkDirty();
}

Vector3 Rigidbody::velocity() const { return object_ ? FromBt(object_->rigid()->getLinearVelocity()) : velocity_; }

// On a kinematic body only the stored copy changes, so velocity() goes on returning Bullet's
// value. A nonzero velocity wakes the body, since Bullet does not move a sleeping one; zero leaves
// it asleep.
void Rigidbody::SetVelocity(const Vector3& value) {
    velocity_ = value;
    if (!object_ || isKinematic_) return;
    object_->rigid()->setLinearVelocity(ToBt(value));
    if (value.sqrMagnitude() > 0) object_->rigid()->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    return object_ ? FromBt(object_->rigid()->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& value) {
    angularVelocity_ = value;
    if (!object_ || isKinematic_) return;
    object_->rigid()->setAngularVelocity(ToBt(value));
    if (value.sqrMagnitude() > 0) object_->rigid()->activate(true);
}

Vector3 Rigidbody::centerOfMass() const { return centerOfMass_; }

void Rigidbody::SetCenterOfMass(Vector3 localCenter) {
    // Controllers restate the same centre every step; rebuilding the body for that would cost a world resync.
    auto same = [](const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    // The early return needs more than an equal value: the body must also be in the world, not
    // dirty and already built with this centre.
    if (!automaticCenterOfMass_ && same(centerOfMass_, localCenter) && object_ && !object_->dirty && object_->inWorld &&
        same(object_->builtCenterOfMass, localCenter))
        return;
    centerOfMass_ = localCenter;
    automaticCenterOfMass_ = false;
    if (object_)
        if (PhysicsWorld* world = PhysicsWorld::Get()) {
            object_->dirty = true;
            world->MarkDirty();
            // Syncs at once because worldCenterOfMass reads builtCenterOfMass, which would
            // otherwise still hold the old centre when this returns.
            world->Sync();
        }
}

void Rigidbody::ResetCenterOfMass() {
    automaticCenterOfMass_ = true;
    if (object_)
        if (PhysicsWorld* world = PhysicsWorld::Get()) {
            object_->dirty = true;
            world->MarkDirty();
            world->Sync();
        }
}

// From the transform, which is always current, even before the body's first step.
Vector3 Rigidbody::worldCenterOfMass() const {
    // The offset is rotated but not scaled. With position (0, 1, 0), no rotation and a centre of
    // (0, -0.5, 0) the result is (0, 0.5, 0), whatever the object's scale.
    return transform()->position() + transform()->rotation() * (object_ ? object_->builtCenterOfMass : centerOfMass_);
}

Vector3 Rigidbody::inertiaTensor() const {
    if (!object_) return Vector3::zero;
    return FromBt(Ready()->rigid()->getLocalInertia());
}

Vector3 Rigidbody::position() const { return transform()->position(); }
void Rigidbody::SetPosition(const Vector3& value) { transform()->SetPosition(value); }
Quaternion Rigidbody::rotation() const { return transform()->rotation(); }
void Rigidbody::SetRotation(const Quaternion& value) { transform()->SetRotation(value); }

void Rigidbody::MovePosition(const Vector3& value) {
    if (!object_) {
        transform()->SetPosition(value);
        return;
    }
    // Only records a target for the step to pick up; a second call before then replaces the first.
    object_->movePosition = true;
    object_->targetPosition = value;
}

void Rigidbody::MoveRotation(const Quaternion& value) {
    if (!object_) {
        transform()->SetRotation(value);
        return;
    }
    object_->moveRotation = true;
    object_->targetRotation = value.normalized();
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    // A zero force returns before activate, so code that adds nothing each step does not keep the
    // body awake.
    if (!object_ || isKinematic_ || force.sqrMagnitude() == 0) return;
    btRigidBody* rigid = Ready()->rigid();
    btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            rigid->applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // Bullet divides by mass, so multiplying by it first cancels out. In VelocityChange
            // likewise, a mass of 2 and a value of 3 give an impulse of 6 and a speed gain of 3.
            rigid->applyCentralForce(f * mass);
            break;
        case ForceMode::Impulse:
            rigid->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            rigid->applyCentralImpulse(f * mass);
            break;
    }
    rigid->activate(true);
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) {
    AddForce(transform()->TransformDirection(force), mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
    if (!object_ || isKinematic_ || force.sqrMagnitude() == 0) return;
    btRigidBody* rigid = Ready()->rigid();
    btVector3 f = ToBt(force);
    // Bullet wants the arm from the centre of mass in world axes. It is taken after Ready, which
    // may rebuild the body with another centre.
    btVector3 arm = ToBt(position - worldCenterOfMass());
    switch (mode) {
        case ForceMode::Force:
            rigid->applyForce(f, arm);
            break;
        case ForceMode::Acceleration:
            rigid->applyForce(f * mass, arm);
            break;
        case ForceMode::Impulse:
            rigid->applyImpulse(f, arm);
            break;
        case ForceMode::VelocityChange:
            rigid->applyImpulse(f * mass, arm);
            break;
    }
    rigid->activate(true);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (!object_ || isKinematic_ || torque.sqrMagnitude() == 0) return;
    btRigidBody* rigid = Ready()->rigid();
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force:
            rigid->applyTorque(t);
            break;
        case ForceMode::Impulse:
            rigid->applyTorqueImpulse(t);
            break;
        case ForceMode::Acceleration:
        case ForceMode::VelocityChange: {
            // Mass-free modes: the change of spin itself, less what frozen axes forbid.
            btVector3 spin = t;
            // Inertia is diagonal only in the body's own axes, so the spin is turned into them,
            // loses each axis whose inverse inertia is zero, and is turned back. Acceleration then
            // multiplies by the world inertia, which Bullet divides out again: unrotated, with
            // inertia (2, 4, 1), a spin of (0, 3, 0) becomes a torque of (0, 12, 0).
            const btMatrix3x3& basis = rigid->getWorldTransform().getBasis();
            const btVector3& inverse = rigid->getInvInertiaDiagLocal();
            btVector3 local = basis.transpose() * spin;
            for (int axis = 0; axis < 3; ++axis)
                if (inverse[axis] == 0) local[axis] = 0;
            spin = basis * local;
            if (mode == ForceMode::Acceleration)
                rigid->applyTorque(basis.scaled(rigid->getLocalInertia()) * basis.transpose() * spin);
            else
                rigid->setAngularVelocity(rigid->getAngularVelocity() + spin);
            break;
        }
    }
    rigid->activate(true);
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
    AddTorque(transform()->TransformDirection(torque), mode);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    // Both branches compute linear velocity plus spin cross arm. A velocity of (1, 0, 0) and a
    // spin of (0, 2, 0) give (1, 0, -2) at a point one unit along x from the centre.
    if (!object_) return velocity_ + Vector3::Cross(angularVelocity_, worldPoint - worldCenterOfMass());
    const btRigidBody* rigid = object_->rigid();
    return FromBt(rigid->getVelocityInLocalPoint(ToBt(worldPoint - worldCenterOfMass())));
}

Vector3 Rigidbody::GetRelativePointVelocity(const Vector3& localPoint) const {
    return GetPointVelocity(transform()->TransformPoint(localPoint));
}

void Rigidbody::Sleep() {
    if (!object_ || isKinematic_) return;
    btRigidBody* rigid = object_->rigid();
    // Velocities are cleared first, or the body would resume its old motion when woken.
    rigid->setLinearVelocity(btVector3(0, 0, 0));
    rigid->setAngularVelocity(btVector3(0, 0, 0));
    rigid->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (object_) object_->rigid()->activate(true);
}

// A kinematic body, or one without a Bullet body, reports false.
bool Rigidbody::IsSleeping() const { return object_ && !isKinematic_ && !object_->rigid()->isActive(); }
