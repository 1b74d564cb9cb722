#pragma once

#include <cstdint>

#include "platform/core/Quaternion.h"
#include "platform/physics/Collider.h"
#include "platform/physics/JointSpring.h"
#include "platform/physics/WheelFrictionCurve.h"
#include "platform/physics/WheelHit.h"

class PhysicsWorld;
struct PhysicsObject;
struct PhysicsRayHit;

// A wheel of the rigid body above it: a suspension ray along the wheel's
// down axis from `center`, a spring and damper holding the body up, a
// wheel that spins under motor, brake and tyre torque, and tyre forces
// from slip through the two friction curves, scaled by the load and by the
// ground material's friction. It never touches its own vehicle.
class WheelCollider final : public Collider {
    PITLANE_OBJECT(WheelCollider, Collider)
public:
    Vector3 center;
    float radius = 0.5f;
    float mass = 20;
    float wheelDampingRate = 0.25f;  // torque per radian per second that slows a free wheel
    float suspensionDistance = 0.3f;
    // Where suspension and tyre forces act, above the contact point.
    float forceAppPointDistance = 0;
    JointSpring suspensionSpring{35000, 4500, 0.5f};
    WheelFrictionCurve forwardFriction{0.4f, 1, 0.8f, 0.75f, 1};
    WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};
    float motorTorque = 0;  // newton metres, positive drives forward
    float brakeTorque = 0;  // newton metres, never negative
    float steerAngle = 0;   // degrees about the wheel's up axis, positive to the right

    // Revolutions per minute, positive rolling forward.
    float rpm() const;
    bool isGrounded() const { return grounded_; }
    // This step's contact; false, with a cleared hit (zero normal), in the air.
    bool GetGroundHit(WheelHit& hit) const;
    // Where the visible wheel is: down the suspension, steered and spun.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    // The share of the body's weight this wheel carries at rest, in kilograms.
    float sprungMass() const { return sprungMass_; }

    Bounds bounds() const override;
    std::unique_ptr<ColliderShape> BuildShape(const Vector3& scale) const override;
    ShapeKey shapeKey() const override;

private:
    friend class PhysicsWorld;
    friend class PhysicsDebugDraw;
    // The body this wheel holds up, while it is in the world.
    PhysicsObject* GroundedBody() const;
    // The mount's world point and rotation for the step numbered `step`, worked out once for it.
    void Mount(uint64_t step);
    // This step's suspension ray (after Mount): from the mount down past the wheel's travel and radius.
    void SuspensionRay(Vector3& from, Vector3& to) const;
    // One step of the suspension, the wheel's spin and the tyre forces, on what the suspension ray
    // met (no collider: in the air).
    void Simulate(PhysicsWorld& world, float dt, const PhysicsRayHit& ground);
    void SpinFree(float dt, float inertia);

    float angularVelocity_ = 0;   // radians per second
    float spinAngle_ = 0;         // degrees, for the visible wheel
    float suspensionLength_ = 0;  // from the mount point to the wheel centre
    float sprungMass_ = 0;
    bool grounded_ = false;
    WheelHit hit_;
    Vector3 mountPoint_;
    Quaternion mountRotation_;
    uint64_t mountStep_ = ~uint64_t{0};
    bool steerTurnKnown_ = false;
    float steerTurnAngle_ = 0;  // what steerTurn_ turns by
    Quaternion steerTurn_;
};
