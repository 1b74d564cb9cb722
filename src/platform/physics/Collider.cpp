/*
 * Ties a collider to the physics world: enabling adds it, disabling removes it, and the setters
 * report through MarkChanged(). Without a world these calls notify nobody, though the setters
 * still store their values. attachedRigidbody() and bounds() answer from the object the world has
 * put the collider in, and fall back to the scene when there is none.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

PITLANE_DEFINE_TYPE(Collider)
void Collider::Reflect(TypeBuilder<Collider>& type) {
    type.Field("isTrigger", &Collider::isTrigger_).Field("sharedMaterial", &Collider::sharedMaterial_);
}

// The world lets go of a collider in OnDisable, which always runs before it is freed.
Collider::~Collider() = default;

void Collider::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Get()) world->AddCollider(this);
}

void Collider::OnDisable() {
    if (PhysicsWorld* world = PhysicsWorld::Get()) world->RemoveCollider(this);
}

void Collider::MarkChanged() {
    if (PhysicsWorld* world = PhysicsWorld::Get()) world->NoteChanged(this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    MarkChanged();
}

void Collider::SetSharedMaterial(std::shared_ptr<PhysicMaterial> material) {
    sharedMaterial_ = std::move(material);
    MarkChanged();
}

PhysicMaterial* Collider::material() {
    // The copy belongs to the shared material it was made from, so sharing another one makes a new
    // copy here. With none shared both pointers are null and the default copy is kept.
    if (!instance_ || instanceSource_ != sharedMaterial_.get()) {
        instance_ = sharedMaterial_ ? sharedMaterial_->MakeInstance() : PhysicMaterial("Default").MakeInstance();
        instanceSource_ = sharedMaterial_.get();
    }
    MarkChanged();
    return instance_.get();
}

const PhysicMaterial* Collider::effectiveMaterial() const {
    // A copy made from an earlier shared material no longer counts.
    if (instance_ && instanceSource_ == sharedMaterial_.get()) return instance_.get();
    return sharedMaterial_.get();
}

Rigidbody* Collider::attachedRigidbody() const {
    if (object_) return builtOwner_;
    // The walk starts at the collider's own object, so a body there wins over a parent's.
    for (const GameObject* object = gameObject(); object; object = object->parentObject())
        if (Rigidbody* body = object->GetComponent<Rigidbody>()) return body;
    return nullptr;
}

Bounds Collider::bounds() const {
    Bounds result(transform()->position(), Vector3::zero);
    PhysicsWorld* world = PhysicsWorld::Get();
    if (!world) return result;
    world->Sync();
    if (!object_) return result;
    btVector3 min, max;
    if (object_->kind == PhysicsObject::Kind::Body) {
        // The slot must hold this very collider, or the box returned would be another's.
        if (childIndex_ >= static_cast<int>(object_->children.size()) ||
            object_->children[static_cast<size_t>(childIndex_)] != this)
            return result;
        // The child's pose is relative to the body, so both are combined to get a world-space box.
        btTransform child = object_->rigid()->getWorldTransform() * object_->compound->getChildTransform(childIndex_);
        object_->compound->getChildShape(childIndex_)->getAabb(child, min, max);
    } else {
        object_->object->getCollisionShape()->getAabb(object_->object->getWorldTransform(), min, max);
    }
    result.SetMinMax(FromBt(min), FromBt(max));
    return result;
}
