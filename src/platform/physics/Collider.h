#pragma once

#include <array>
#include <memory>

#include "platform/core/Bounds.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/scene/Behaviour.h"

class Rigidbody;
class PhysicsWorld;
struct ColliderShape;
struct PhysicsObject;

// A shape that other shapes, rays and wheels meet. A collider belongs to
// the rigid body of its nearest ancestor (several colliders make one
// compound body); without one it is static. A trigger is met but never
// pushes: overlapping it raises OnTriggerEnter/Stay/Exit instead.
class Collider : public Behaviour {
    PITLANE_OBJECT(Collider, Behaviour)
public:
    ~Collider() override;

    bool isTrigger = false;
    std::shared_ptr<PhysicMaterial> sharedMaterial;

    // This collider's own copy of its shared material, named
    // "<name> (Instance)", made on first use (of the default material when
    // none is shared); from then on it is the one in effect.
    PhysicMaterial* material();
    // The material in effect: the own copy once made, else the shared one; may be null.
    const PhysicMaterial* effectiveMaterial() const;

    Rigidbody* attachedRigidbody() const;
    // The world-space box around the collider.
    virtual Bounds bounds() const;

    void OnEnable() override;
    void OnDisable() override;

    // What the backend needs of each kind of collider: its shape at a given
    // scale, and a key that changes whenever that shape must be rebuilt.
    using ShapeKey = std::array<float, 8>;
    virtual std::unique_ptr<ColliderShape> BuildShape(const Vector3& scale) const = 0;
    virtual ShapeKey shapeKey() const = 0;

private:
    friend class PhysicsWorld;
    friend class WheelCollider;
    std::shared_ptr<PhysicMaterial> instance_;
    const PhysicMaterial* instanceSource_ = nullptr;

    // Where the backend has put this collider, and what it was built from.
    PhysicsObject* object_ = nullptr;
    int childIndex_ = 0;
    Rigidbody* builtOwner_ = nullptr;
    ShapeKey builtKey_{};
    Vector3 builtScale_;
    int builtLayer_ = 0;
    bool builtTrigger_ = false;
};
