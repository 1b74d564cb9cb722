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
//
// Settings change through calls that tell the physics, so a step looks only at the colliders that
// changed, never at every static collider of the track. A static collider's transform tells it of
// moves by itself; its object's layer is read when it is built, so after moving an object with
// static colliders to another layer, call MarkChanged().
class Collider : public Behaviour {
    PITLANE_OBJECT(Collider, Behaviour)
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);
    const std::shared_ptr<PhysicMaterial>& sharedMaterial() const { return sharedMaterial_; }
    void SetSharedMaterial(std::shared_ptr<PhysicMaterial> material);

    // This collider's own copy of its shared material, named
    // "<name> (Instance)", made on first use (of the default material when
    // none is shared); from then on it is the one in effect. Each call
    // tells the physics the material may change.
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

    // Tells the physics that this collider's settings changed: it is looked at in the next step.
    void MarkChanged();

private:
    friend class PhysicsWorld;
    friend class WheelCollider;
    bool isTrigger_ = false;
    std::shared_ptr<PhysicMaterial> sharedMaterial_;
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
    // On the world's list of changed colliders; and moved since its static pose was last synced.
    bool registered_ = false;
    bool queued_ = false;
    bool moved_ = false;
};
