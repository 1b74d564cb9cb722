#pragma once

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/physics/ForceMode.h"
#include "platform/physics/RigidbodyConstraints.h"
#include "platform/scene/Component.h"

class PhysicsWorld;
struct PhysicsObject;

// Makes its object move under forces, gravity and contacts. The colliders
// on the object and below it (down to the next rigid body) are its shape.
// Its pose is the object's transform: moving the transform moves the body
// before the next step, and each step writes the body's pose back.
class Rigidbody final : public Component {
    PITLANE_OBJECT(Rigidbody, Component)
public:
    ~Rigidbody() override;

    float mass = 1;
    float drag = 0;                // share of the velocity lost per second
    float angularDrag = 0.05f;     // the same for the spin
    float maxAngularVelocity = 7;  // radians per second
    bool useGravity = true;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    bool isKinematic() const { return isKinematic_; }
    // A kinematic body moves only when told to (MovePosition, its
    // transform), pushes dynamic bodies aside and still touches triggers.
    void SetIsKinematic(bool kinematic);

    Vector3 velocity() const;
    void SetVelocity(const Vector3& velocity);
    // Radians per second about world axes.
    Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& angularVelocity);

    // In the object's local axes (unscaled), from its position. Until set,
    // it is the volume-weighted middle of the body's colliders.
    Vector3 centerOfMass() const;
    void SetCenterOfMass(Vector3 localCenter);
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;
    // Moments of inertia about the principal axes.
    Vector3 inertiaTensor() const;

    Vector3 position() const;
    void SetPosition(const Vector3& position);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& rotation);
    // Moves the body there during the next step: a kinematic body sweeps
    // (pushing what is in the way), a dynamic one is placed.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    // Velocity of a point fixed to the body, in world space.
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;
    Vector3 GetRelativePointVelocity(const Vector3& localPoint) const;

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class WheelCollider;
    bool isKinematic_ = false;
    bool automaticCenterOfMass_ = true;
    Vector3 centerOfMass_;
    // Kept while the body is not in the world (inactive object).
    Vector3 velocity_;
    Vector3 angularVelocity_;

    PhysicsObject* object_ = nullptr;
    // The body with its mass and shape up to date, for what acts on it at once.
    PhysicsObject* Ready() const;
};
