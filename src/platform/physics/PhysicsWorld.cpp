#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Time.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

namespace {

// Points closer than this count as touching when a contact begins.
constexpr float kTouchDistance = 0.01f;
// A contact lost for fewer steps than this (a resting body's contact
// flickering, a scrape's tiny hop) is the same contact, not a new one.
constexpr uint64_t kContactGraceSteps = 5;
// Bodies below these speeds for two seconds fall asleep.
constexpr float kSleepLinear = 0.05f;
constexpr float kSleepAngular = 0.05f;

// Bullet refreshes the box of every awake object each step. Only bodies move by themselves: still
// shapes and triggers (kept awake to sense sleeping bodies) get their box refreshed when their
// transform is moved, by the pose sync.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* object = m_collisionObjects[i];
            if (object->isActive() && btRigidBody::upcast(object)) updateSingleAabb(object);
        }
    }
};

std::unique_ptr<PhysicsWorld>& Instance() {
    static std::unique_ptr<PhysicsWorld> world;
    return world;
}

PhysicsObject* ObjectOf(const btCollisionObject* object) {
    return object ? static_cast<PhysicsObject*>(object->getUserPointer()) : nullptr;
}

// Materials meet at the average of their friction and of their bounciness.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

btTransform PoseOf(const Transform* transform) {
    return btTransform(ToBt(transform->rotation()), ToBt(transform->position()));
}

bool NearlyEqual(const Vector3& a, const Vector3& b) { return (a - b).sqrMagnitude() < 1e-10f; }

// Which pairs of objects Bullet may consider: the layer matrix, no
// static-static pairs, nothing of a body against itself, ignored pairs.
class LayerFilter final : public btOverlapFilterCallback {
public:
    explicit LayerFilter(const PhysicsWorld& world) : world_(world) {}

    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
        auto* objectA = static_cast<btCollisionObject*>(proxy0->m_clientObject);
        auto* objectB = static_cast<btCollisionObject*>(proxy1->m_clientObject);
        const PhysicsObject* a = ObjectOf(objectA);
        const PhysicsObject* b = ObjectOf(objectB);
        if (!a || !b) return false;
        if (!a->movable() && !b->movable()) return false;
        if (a->body && a->body == b->body) return false;
        if (a->kind == PhysicsObject::Kind::Body && a->children.empty()) return false;
        if (b->kind == PhysicsObject::Kind::Body && b->children.empty()) return false;
        if (!objectA->checkCollideWith(objectB) || !objectB->checkCollideWith(objectA)) return false;
        return ((world_.CollisionMask(a->layer) >> b->layer) & 1u) != 0;
    }

private:
    const PhysicsWorld& world_;
};

bool AcceptedByRay(const btBroadphaseProxy* proxy, const PhysicsWorld::RayFilter& filter) {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object == filter.ignore) return false;
    const PhysicsObject* found = ObjectOf(object);
    if (!found) return false;
    if (found->kind == PhysicsObject::Kind::Trigger && !filter.hitTriggers) return false;
    if (filter.targets != RayTargets::All && found->movable() != (filter.targets == RayTargets::Bodies)) return false;
    if (found->kind == PhysicsObject::Kind::Body && found->children.empty()) return false;
    return ((static_cast<uint32_t>(filter.layerMask) >> found->layer) & 1u) != 0;
}

struct RayHitRecord {
    const btCollisionObject* object = nullptr;
    btScalar fraction = 1;
    btVector3 normal{0, 1, 0};
    int part = -1;
    int index = -1;
};

RayHitRecord RecordOf(const btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) {
    RayHitRecord record;
    record.object = result.m_collisionObject;
    record.fraction = result.m_hitFraction;
    record.normal = normalInWorldSpace
                        ? result.m_hitNormalLocal
                        : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    if (record.normal.length2() > 0) record.normal.normalize();
    if (result.m_localShapeInfo) {
        record.part = result.m_localShapeInfo->m_shapePart;
        record.index = result.m_localShapeInfo->m_triangleIndex;
    }
    return record;
}

// Bullet's default ray against convex shapes is approximate: on a big box it
// stops centimetres short. The GJK cast lands on the surface.
constexpr unsigned kRayFlags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;

class ClosestRay final : public btCollisionWorld::RayResultCallback {
public:
    explicit ClosestRay(const PhysicsWorld::RayFilter& filter) : filter_(filter) { m_flags = kRayFlags; }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return AcceptedByRay(proxy, filter_); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        if (result.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        hit = RecordOf(result, normalInWorldSpace);
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        ++taken;
        return result.m_hitFraction;
    }
    RayHitRecord hit;
    int taken = 0;  // how many hits were the nearest so far when they came

private:
    const PhysicsWorld::RayFilter& filter_;
};

class AllRays final : public btCollisionWorld::RayResultCallback {
public:
    explicit AllRays(const PhysicsWorld::RayFilter& filter) : filter_(filter) { m_flags = kRayFlags; }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return AcceptedByRay(proxy, filter_); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        hits.push_back(RecordOf(result, normalInWorldSpace));
        m_collisionObject = result.m_collisionObject;
        return m_closestHitFraction;
    }
    std::vector<RayHitRecord> hits;

private:
    const PhysicsWorld::RayFilter& filter_;
};

// A triangle mesh meets a short ray sooner by the triangles in the ray's box than by Bullet's walk
// down its tree along the ray; the triangles are tested and reported as that walk would.
constexpr float kShortRay = 3;

class MeshRay final : public btTriangleRaycastCallback {
public:
    MeshRay(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result,
            const btCollisionObject* object)
        : btTriangleRaycastCallback(from, to, result.m_flags), result_(result), object_(object) {
        m_hitFraction = result.m_closestHitFraction;
    }
    btScalar reportHit(const btVector3& normal, btScalar fraction, int part, int index) override {
        btCollisionWorld::LocalShapeInfo shape;
        shape.m_shapePart = part;
        shape.m_triangleIndex = index;
        btCollisionWorld::LocalRayResult hit(object_, &shape, object_->getWorldTransform().getBasis() * normal,
                                             fraction);
        return result_.addSingleResult(hit, true);
    }

private:
    btCollisionWorld::RayResultCallback& result_;
    const btCollisionObject* object_;
};

// Where a ray enters a box (as a fraction of the ray, with the face's normal in world space). A ray
// that starts inside meets nothing, as with Bullet's own convex test, which this replaces for boxes:
// the exact answer for far less work.
bool RayEntersBox(const btTransform& pose, const btBoxShape& box, const btVector3& from, const btVector3& to,
                  btScalar& fraction, btVector3& normal) {
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btVector3 a = pose.invXform(from), d = pose.invXform(to) - a;
    btScalar enter = 0, exit = 1;
    int enterAxis = -1;
    btScalar enterSign = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (btFabs(d[axis]) < SIMD_EPSILON) {
            if (a[axis] < -half[axis] || a[axis] > half[axis]) return false;
            continue;
        }
        btScalar first = (-half[axis] - a[axis]) / d[axis], last = (half[axis] - a[axis]) / d[axis];
        btScalar sign = -1;  // entering through the face on the negative side
        if (first > last) {
            std::swap(first, last);
            sign = 1;
        }
        if (first > enter) {
            enter = first;
            enterAxis = axis;
            enterSign = sign;
        }
        exit = std::min(exit, last);
        if (enter > exit) return false;
    }
    if (enterAxis < 0) return false;  // starts inside
    btVector3 local(0, 0, 0);
    local[enterAxis] = enterSign;
    fraction = enter;
    normal = pose.getBasis() * local;
    return true;
}

// Whether a point lies inside a box by more than rounding could blur: Bullet's ray-box test then
// certainly sees the ray start inside and enter the box at once.
bool StartsWellInside(const btVector3& point, const btVector3& low, const btVector3& high) {
    for (int axis = 0; axis < 3; ++axis) {
        const btScalar slack = 1e-4f * (btFabs(low[axis]) + btFabs(high[axis]) + btFabs(point[axis]) + 1);
        if (!(point[axis] > low[axis] + slack && point[axis] < high[axis] - slack)) return false;
    }
    return true;
}

// A compound of a few shapes (a car's body) is cheaper to ray child by child than through Bullet's
// walk of its tree, which sets up a fresh stack each time. Hits carry the child's index as Bullet's do.
constexpr int kFewChildren = 8;

class ChildRay final : public btCollisionWorld::RayResultCallback {
public:
    ChildRay(btCollisionWorld::RayResultCallback& result, int child) : result_(result), child_(child) {
        m_closestHitFraction = result.m_closestHitFraction;
        m_flags = result.m_flags;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return result_.needsCollision(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& hit, bool normalInWorldSpace) override {
        btCollisionWorld::LocalShapeInfo shape;
        shape.m_shapePart = -1;
        shape.m_triangleIndex = child_;
        if (!hit.m_localShapeInfo) hit.m_localShapeInfo = &shape;
        const btScalar fraction = result_.addSingleResult(hit, normalInWorldSpace);
        m_closestHitFraction = result_.m_closestHitFraction;
        return fraction;
    }

private:
    btCollisionWorld::RayResultCallback& result_;
    int child_;
};

Vector3 PointVelocity(const PhysicsObject& object, const Vector3& point) {
    if (object.kind != PhysicsObject::Kind::Body) return Vector3::zero;
    return object.preLinear + Vector3::Cross(object.preAngular, point - object.preCenter);
}

}  // namespace

// --- lifetime -----------------------------------------------------------------

PhysicsWorld* PhysicsWorld::Get() { return Instance().get(); }

void PhysicsWorld::Boot() {
    Physics::gravity = Vector3(0, -9.81f, 0);
    Physics::queriesHitTriggers = false;
    Instance() = std::make_unique<PhysicsWorld>();
}

void PhysicsWorld::Shutdown() {
    Instance().reset();
    PhysicMaterial::ClearLoaded();
}

PhysicsWorld::PhysicsWorld() {
    configuration_ = std::make_unique<btDefaultCollisionConfiguration>();
    // Several contact points per pair from the first touch, so boxes land flat instead of tipping on one corner.
    configuration_->setConvexConvexMultipointIterations();
    configuration_->setPlaneConvexMultipointIterations();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(configuration_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), configuration_.get());
    world_->setForceUpdateAllAabbs(false);
    gravity_ = ToBt(Physics::gravity);
    world_->setGravity(gravity_);
    filter_ = std::make_unique<LayerFilter>(*this);
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            if (ProjectSettings::LayersCollide(a, b)) layerMasks_[static_cast<size_t>(a)] |= 1u << b;
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& object : objects_) RemoveFromWorld(*object);
    for (Rigidbody* body : bodies_) body->object_ = nullptr;
    for (Collider* collider : colliders_) collider->object_ = nullptr;
    objects_.clear();
}

// --- registration --------------------------------------------------------------

void PhysicsWorld::AddBody(Rigidbody* body) {
    auto object = std::make_unique<PhysicsObject>();
    object->kind = PhysicsObject::Kind::Body;
    object->body = body;
    object->empty = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo info(std::max(body->mass, 1e-7f), nullptr, object->empty.get());
    auto rigid = std::make_unique<btRigidBody>(info);
    rigid->setUserPointer(object.get());
    // Gyroscopic terms fight rotations frozen through the inertia; bodies here do without them.
    rigid->setFlags(rigid->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    rigid->setSleepingThresholds(kSleepLinear, kSleepAngular);
    rigid->setDamping(0, 0);
    rigid->setLinearVelocity(ToBt(body->velocity_));
    rigid->setAngularVelocity(ToBt(body->angularVelocity_));
    object->object = std::move(rigid);
    body->object_ = object.get();
    objects_.push_back(std::move(object));
    bodies_.push_back(body);
    ++bodyHosts_[body->gameObject()];
    structureDirty_ = true;
}

void PhysicsWorld::RemoveBody(Rigidbody* body) {
    PhysicsObject* object = body->object_;
    if (!object) return;
    body->velocity_ = FromBt(object->rigid()->getLinearVelocity());
    body->angularVelocity_ = FromBt(object->rigid()->getAngularVelocity());
    for (Collider* collider : colliders_) {
        if (collider->builtOwner_ != body) continue;
        if (collider->object_ && collider->object_ != object) DestroySingle(collider);
        collider->object_ = nullptr;
        collider->builtOwner_ = nullptr;
    }
    for (WheelCollider* wheel : wheels_)
        if (wheel->builtOwner_ == body) wheel->builtOwner_ = nullptr;
    RemoveFromWorld(*object);
    DetachObject(object);
    body->object_ = nullptr;
    std::erase(bodies_, body);
    if (auto host = bodyHosts_.find(body->gameObject()); host != bodyHosts_.end() && --host->second <= 0)
        bodyHosts_.erase(host);
    structureDirty_ = true;
}

void PhysicsWorld::AddCollider(Collider* collider) {
    if (auto* wheel = dynamic_cast<WheelCollider*>(collider)) {
        wheels_.push_back(wheel);
        wheel->builtOwner_ = nullptr;
    } else {
        colliders_.push_back(collider);
        collider->object_ = nullptr;
        collider->builtOwner_ = nullptr;
    }
    structureDirty_ = true;
}

void PhysicsWorld::RemoveCollider(Collider* collider) {
    structureDirty_ = true;
    if (auto* wheel = dynamic_cast<WheelCollider*>(collider)) {
        std::erase(wheels_, wheel);
        if (wheel->builtOwner_ && wheel->builtOwner_->object_) std::erase(wheel->builtOwner_->object_->wheels, wheel);
        wheel->builtOwner_ = nullptr;
        wheel->grounded_ = false;
        return;
    }
    std::erase(colliders_, collider);
    if (PhysicsObject* object = collider->object_) {
        if (object->kind == PhysicsObject::Kind::Body) {
            std::replace(object->children.begin(), object->children.end(), collider, static_cast<Collider*>(nullptr));
            object->dirty = true;
        } else {
            DestroySingle(collider);
        }
    }
    collider->object_ = nullptr;
    collider->builtOwner_ = nullptr;

    uint64_t sequence = collider->sequence();
    std::erase_if(ignored_, [&](const PairKey& key) { return key.first == sequence || key.second == sequence; });
    std::erase_if(touching_,
                  [&](const auto& entry) { return entry.first.first == sequence || entry.first.second == sequence; });
    for (auto it = triggers_.begin(); it != triggers_.end();) {
        if (it->first.first == sequence || it->first.second == sequence) {
            QueueTrigger(EventKind::TriggerExit, it->second.a, it->second.b);
            it = triggers_.erase(it);
        } else {
            ++it;
        }
    }
    DeliverEvents();
}

std::unique_ptr<PhysicsObject> PhysicsWorld::DetachObject(PhysicsObject* object) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](const auto& owned) { return owned.get() == object; });
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<PhysicsObject> owned = std::move(*it);
    objects_.erase(it);
    return owned;
}

Rigidbody* PhysicsWorld::FindOwner(const Collider* collider) const {
    for (GameObject* object = collider->gameObject(); object; object = object->parentObject()) {
        if (!bodyHosts_.count(object)) continue;
        if (Rigidbody* body = object->GetComponent<Rigidbody>(); body && body->object_) return body;
    }
    return nullptr;
}

// --- building ------------------------------------------------------------------

void PhysicsWorld::Sync() {
    if (!structureDirty_) {
        // A collider's body only changes with the hierarchy (or with bodies coming and going, which
        // marks the structure dirty): moving wheels and parts need no search for it otherwise.
        const uint64_t membership = World::Get().membershipVersion();
        const bool reparented = membership != ownersCheckedAt_;
        for (Collider* collider : colliders_) {
            Transform* transform = collider->transform();
            if (collider->isTrigger != collider->builtTrigger_ ||
                collider->gameObject()->layer != collider->builtLayer_ || collider->shapeKey() != collider->builtKey_ ||
                (transform->hasChanged && ((reparented && FindOwner(collider) != collider->builtOwner_) ||
                                           !NearlyEqual(transform->lossyScale(), collider->builtScale_)))) {
                structureDirty_ = true;
                break;
            }
        }
        if (reparented)
            for (WheelCollider* wheel : wheels_)
                if (wheel->transform()->hasChanged && FindOwner(wheel) != wheel->builtOwner_) structureDirty_ = true;
        if (!structureDirty_) ownersCheckedAt_ = membership;
    }
    if (structureDirty_) {
        structureDirty_ = false;
        Reassign();
    }
    SyncPoses();
}

void PhysicsWorld::SyncForQuery() {
    if (!structureDirty_ && querySyncFrame_ == Time::frameCount && querySyncFixedTime_ == Time::fixedTime) return;
    Sync();
    querySyncFrame_ = Time::frameCount;
    querySyncFixedTime_ = Time::fixedTime;
}

void PhysicsWorld::Reassign() {
    for (Collider* collider : colliders_) {
        Rigidbody* owner = FindOwner(collider);
        bool trigger = collider->isTrigger;
        int layer = collider->gameObject()->layer;
        Vector3 scale = collider->transform()->lossyScale();
        Collider::ShapeKey key = collider->shapeKey();
        if (collider->object_ && collider->builtOwner_ == owner && collider->builtTrigger_ == trigger &&
            collider->builtLayer_ == layer && collider->builtKey_ == key && NearlyEqual(scale, collider->builtScale_))
            continue;
        if (PhysicsObject* old = collider->object_) {
            if (old->kind == PhysicsObject::Kind::Body)
                old->dirty = true;
            else
                DestroySingle(collider);
            collider->object_ = nullptr;
        }
        collider->builtOwner_ = owner;
        collider->builtTrigger_ = trigger;
        collider->builtLayer_ = layer;
        collider->builtKey_ = key;
        collider->builtScale_ = scale;
        if (owner && !trigger) {
            owner->object_->dirty = true;
            collider->object_ = owner->object_;
        } else {
            CreateSingle(collider, owner);
        }
    }
    for (WheelCollider* wheel : wheels_) wheel->builtOwner_ = FindOwner(wheel);

    for (Rigidbody* body : bodies_) {
        PhysicsObject& object = *body->object_;
        std::vector<Collider*> children;
        for (Collider* collider : colliders_)
            if (collider->object_ == &object) children.push_back(collider);
        object.wheels.clear();
        for (WheelCollider* wheel : wheels_)
            if (wheel->builtOwner_ == body) object.wheels.push_back(wheel);
        if (object.dirty || !object.inWorld || children != object.children ||
            body->isKinematic_ != object.builtKinematic)
            RebuildBody(object, std::move(children));
    }
    ApplyIgnores();
}

void PhysicsWorld::CreateSingle(Collider* collider, Rigidbody* carrier) {
    std::unique_ptr<ColliderShape> shape = collider->BuildShape(collider->transform()->lossyScale());
    if (!shape) return;
    auto object = std::make_unique<PhysicsObject>();
    object->kind = collider->isTrigger ? PhysicsObject::Kind::Trigger : PhysicsObject::Kind::Static;
    object->collider = collider;
    object->body = collider->isTrigger ? carrier : nullptr;
    object->layer = collider->gameObject()->layer;
    auto bullet = std::make_unique<btCollisionObject>();
    bullet->setCollisionShape(shape->shape.get());
    bullet->setUserPointer(object.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (collider->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    bullet->setCollisionFlags(flags);
    bullet->setWorldTransform(PoseOf(collider->transform()) * shape->offset);
    object->object = std::move(bullet);
    object->shapes.push_back(std::move(shape));
    collider->object_ = object.get();
    collider->childIndex_ = 0;
    ApplyMaterial(*object);
    AddToWorld(*object);
    objects_.push_back(std::move(object));
}

void PhysicsWorld::DestroySingle(Collider* collider) {
    PhysicsObject* object = collider->object_;
    if (!object || object->kind == PhysicsObject::Kind::Body) return;
    RemoveFromWorld(*object);
    DetachObject(object);
    collider->object_ = nullptr;
}

void PhysicsWorld::AddToWorld(PhysicsObject& object) {
    if (object.inWorld) return;
    ++stillVersion_;
    int group = 1 << object.layer;
    int mask = static_cast<int>(CollisionMask(object.layer));
    if (object.kind == PhysicsObject::Kind::Body) {
        world_->addRigidBody(object.rigid(), group, mask);
        if (object.body->isKinematic_) object.rigid()->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        world_->addCollisionObject(object.object.get(), group, mask);
        // Static shapes never wake up by themselves; triggers stay awake to keep sensing sleeping bodies.
        object.object->forceActivationState(object.kind == PhysicsObject::Kind::Trigger ? DISABLE_DEACTIVATION
                                                                                        : ISLAND_SLEEPING);
    }
    object.inWorld = true;
}

void PhysicsWorld::RemoveFromWorld(PhysicsObject& object) {
    if (!object.inWorld) return;
    ++stillVersion_;
    if (object.kind == PhysicsObject::Kind::Body)
        world_->removeRigidBody(object.rigid());
    else
        world_->removeCollisionObject(object.object.get());
    object.inWorld = false;
}

void PhysicsWorld::RebuildBody(PhysicsObject& object, std::vector<Collider*> children) {
    Rigidbody& body = *object.body;
    btRigidBody* rigid = object.rigid();
    btVector3 linear = rigid->getLinearVelocity();
    btVector3 angular = rigid->getAngularVelocity();
    RemoveFromWorld(object);

    btTransform inverseBody = PoseOf(body.transform()).inverse();
    std::vector<std::unique_ptr<ColliderShape>> shapes;
    std::vector<btTransform> locals;
    std::vector<Collider*> built;
    for (Collider* collider : children) {
        std::unique_ptr<ColliderShape> shape = collider->BuildShape(collider->transform()->lossyScale());
        if (!shape) continue;
        locals.push_back(inverseBody * PoseOf(collider->transform()) * shape->offset);
        collider->childIndex_ = static_cast<int>(built.size());
        built.push_back(collider);
        shapes.push_back(std::move(shape));
    }

    Vector3 center = body.centerOfMass_;
    if (body.automaticCenterOfMass_) {
        btVector3 sum(0, 0, 0);
        float volume = 0;
        for (size_t i = 0; i < shapes.size(); ++i) {
            float weight = std::max(shapes[i]->volume, 1e-6f);
            sum += locals[i].getOrigin() * weight;
            volume += weight;
        }
        center = volume > 0 ? FromBt(sum / volume) : Vector3::zero;
        body.centerOfMass_ = center;
    }

    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(shapes.size()));
    btTransform shift(btQuaternion::getIdentity(), -ToBt(center));
    for (size_t i = 0; i < shapes.size(); ++i) compound->addChildShape(shift * locals[i], shapes[i]->shape.get());
    rigid->setCollisionShape(built.empty() ? static_cast<btCollisionShape*>(object.empty.get()) : compound.get());
    object.compound = std::move(compound);
    object.shapes = std::move(shapes);
    object.children = std::move(built);
    object.builtCenterOfMass = center;
    object.layer = object.children.empty() ? body.gameObject()->layer : object.children.front()->gameObject()->layer;

    btTransform pose = BodyTransform(body);
    rigid->setWorldTransform(pose);
    rigid->setInterpolationWorldTransform(pose);
    ApplyMaterial(object);
    ApplyMassProperties(object);
    if (body.isKinematic_) {
        linear.setZero();
        angular.setZero();
    }
    rigid->setLinearVelocity(linear);
    rigid->setAngularVelocity(angular);
    rigid->setInterpolationLinearVelocity(linear);
    rigid->setInterpolationAngularVelocity(angular);
    AddToWorld(object);
    rigid->activate(true);
    object.dirty = false;
}

btTransform PhysicsWorld::BodyTransform(const Rigidbody& body) const {
    Quaternion rotation = body.transform()->rotation();
    Vector3 center = body.object_ ? body.object_->builtCenterOfMass : body.centerOfMass_;
    return btTransform(ToBt(rotation), ToBt(body.transform()->position() + rotation * center));
}

void PhysicsWorld::ApplyMassProperties(PhysicsObject& object) {
    Rigidbody& body = *object.body;
    btRigidBody* rigid = object.rigid();
    int flags = rigid->getCollisionFlags();
    if (body.isKinematic_) {
        rigid->setMassProps(0, btVector3(0, 0, 0));
        rigid->setCollisionFlags((flags | btCollisionObject::CF_KINEMATIC_OBJECT) &
                                 ~btCollisionObject::CF_STATIC_OBJECT);
        rigid->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        float mass = std::max(body.mass, 1e-7f);
        btVector3 inertia(0, 0, 0);
        if (!object.children.empty())
            object.compound->calculateLocalInertia(mass, inertia);
        else
            inertia = btVector3(1, 1, 1) * (mass / 6);
        rigid->setMassProps(mass, inertia);
        rigid->setCollisionFlags(flags &
                                 ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
        // Frozen rotations: no torque or contact can turn the body about those axes of its own.
        btVector3 inverse = rigid->getInvInertiaDiagLocal();
        RigidbodyConstraints c = body.constraints;
        if (HasConstraint(c, RigidbodyConstraints::FreezeRotationX)) inverse.setX(0);
        if (HasConstraint(c, RigidbodyConstraints::FreezeRotationY)) inverse.setY(0);
        if (HasConstraint(c, RigidbodyConstraints::FreezeRotationZ)) inverse.setZ(0);
        rigid->setInvInertiaDiagLocal(inverse);
        rigid->setLinearFactor(btVector3(HasConstraint(c, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                                         HasConstraint(c, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                                         HasConstraint(c, RigidbodyConstraints::FreezePositionZ) ? 0 : 1));
        if (rigid->getActivationState() == DISABLE_DEACTIVATION) rigid->forceActivationState(ACTIVE_TAG);
    }
    int rigidFlags = rigid->getFlags();
    if (body.useGravity && !body.isKinematic_) {
        rigid->setFlags(rigidFlags & ~BT_DISABLE_WORLD_GRAVITY);
        rigid->setGravity(gravity_);
    } else {
        rigid->setFlags(rigidFlags | BT_DISABLE_WORLD_GRAVITY);
        rigid->setGravity(btVector3(0, 0, 0));
    }
    rigid->updateInertiaTensor();
    object.builtMass = body.mass;
    object.builtConstraints = body.constraints;
    object.builtGravity = body.useGravity;
    object.builtKinematic = body.isKinematic_;
}

void PhysicsWorld::ApplyMaterial(PhysicsObject& object) {
    const Collider* source = object.kind == PhysicsObject::Kind::Body
                                 ? (object.children.empty() ? nullptr : object.children.front())
                                 : object.collider;
    const PhysicMaterial* material = source ? source->effectiveMaterial() : nullptr;
    object.object->setFriction(material ? material->dynamicFriction : 0.6f);
    object.object->setRestitution(material ? material->bounciness : 0.0f);
}

void PhysicsWorld::TeleportBody(PhysicsObject& object) {
    btRigidBody* rigid = object.rigid();
    btTransform pose = BodyTransform(*object.body);
    rigid->setWorldTransform(pose);
    rigid->setInterpolationWorldTransform(pose);
    if (!object.body->isKinematic_) rigid->activate(true);
    if (object.inWorld) world_->updateSingleAabb(rigid);
}

void PhysicsWorld::SyncPoses() {
    for (Rigidbody* body : bodies_) {
        PhysicsObject& object = *body->object_;
        if (!object.inWorld) continue;
        Transform* transform = body->transform();
        if (transform->hasChanged) {
            TeleportBody(object);
            transform->hasChanged = false;
        }
        bool childMoved = false;
        btTransform inverseBody;
        for (size_t i = 0; i < object.children.size(); ++i) {
            Collider* collider = object.children[i];
            if (!collider || collider->transform() == transform || !collider->transform()->hasChanged) continue;
            if (!childMoved) inverseBody = PoseOf(transform).inverse();
            childMoved = true;
            btTransform shift(btQuaternion::getIdentity(), -ToBt(object.builtCenterOfMass));
            object.compound->updateChildTransform(
                static_cast<int>(i), shift * inverseBody * PoseOf(collider->transform()) * object.shapes[i]->offset,
                false);
            collider->transform()->hasChanged = false;
        }
        if (childMoved) {
            object.compound->recalculateLocalAabb();
            world_->updateSingleAabb(object.rigid());
        }
        if (object.builtMass != body->mass || object.builtConstraints != body->constraints ||
            object.builtGravity != body->useGravity)
            ApplyMassProperties(object);
        ApplyMaterial(object);
    }
    for (auto& owned : objects_) {
        PhysicsObject& object = *owned;
        if (object.kind == PhysicsObject::Kind::Body || !object.inWorld) continue;
        Transform* transform = object.collider->transform();
        if (object.body || transform->hasChanged) {
            if (!object.body) ++stillVersion_;
            object.object->setWorldTransform(PoseOf(transform) * object.shapes.front()->offset);
            world_->updateSingleAabb(object.object.get());
            transform->hasChanged = false;
        }
        ApplyMaterial(object);
    }
}

void PhysicsWorld::ApplyIgnores() {
    for (const PairKey& key : ignored_) {
        Collider* a = nullptr;
        Collider* b = nullptr;
        for (Collider* collider : colliders_) {
            if (collider->sequence() == key.first) a = collider;
            if (collider->sequence() == key.second) b = collider;
        }
        if (!a || !b || !a->object_ || !b->object_ || a->object_ == b->object_) continue;
        a->object_->object->setIgnoreCollisionCheck(b->object_->object.get(), true);
        b->object_->object->setIgnoreCollisionCheck(a->object_->object.get(), true);
    }
}

void PhysicsWorld::SetIgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b || a == b) return;
    PairKey key = KeyOf(a, b);
    if (ignore)
        ignored_.insert(key);
    else
        ignored_.erase(key);
    Sync();
    if (!a->object_ || !b->object_ || a->object_ == b->object_) return;
    btCollisionObject* objectA = a->object_->object.get();
    btCollisionObject* objectB = b->object_->object.get();
    objectA->setIgnoreCollisionCheck(objectB, ignore);
    objectB->setIgnoreCollisionCheck(objectA, ignore);
    if (ignore && objectA->getBroadphaseHandle() && objectB->getBroadphaseHandle())
        world_->getPairCache()->removeOverlappingPair(objectA->getBroadphaseHandle(), objectB->getBroadphaseHandle(),
                                                      dispatcher_.get());
}

bool PhysicsWorld::IgnoresCollision(const Collider* a, const Collider* b) const {
    return a && b && ignored_.count(KeyOf(a, b)) > 0;
}

PhysicsWorld::PairKey PhysicsWorld::KeyOf(const Collider* a, const Collider* b) {
    return a->sequence() < b->sequence() ? PairKey{a->sequence(), b->sequence()}
                                         : PairKey{b->sequence(), a->sequence()};
}

Collider* PhysicsWorld::ColliderAt(const PhysicsObject& object, int index) const {
    if (object.kind != PhysicsObject::Kind::Body) return object.collider;
    if (object.children.empty()) return nullptr;
    if (index >= 0 && static_cast<size_t>(index) < object.children.size())
        return object.children[static_cast<size_t>(index)];
    return object.children.front();
}

// --- the step --------------------------------------------------------------------

namespace {

Vector3 ConstrainedSpin(const Rigidbody& body, const btRigidBody& rigid, Vector3 spin) {
    const btMatrix3x3& basis = rigid.getWorldTransform().getBasis();
    const RigidbodyConstraints flags[3] = {RigidbodyConstraints::FreezeRotationX, RigidbodyConstraints::FreezeRotationY,
                                           RigidbodyConstraints::FreezeRotationZ};
    for (int axis = 0; axis < 3; ++axis) {
        if (!HasConstraint(body.constraints, flags[axis])) continue;
        Vector3 world = FromBt(basis.getColumn(axis));
        spin -= world * Vector3::Dot(spin, world);
    }
    float limit = std::max(body.maxAngularVelocity, 0.0f);
    float speed = spin.magnitude();
    if (speed > limit) spin = speed > 0 ? spin * (limit / speed) : Vector3::zero;
    return spin;
}

}  // namespace

void PhysicsWorld::ComputeSprungMasses(PhysicsObject& object) {
    size_t count = object.wheels.size();
    if (count == 0) return;
    float mass = object.body->isKinematic_ ? 0.0f : object.body->mass;
    // The weights that hold the body level about its centre of mass, as
    // evenly spread as they can be: the least-squares answer of
    // sum w = M, sum w x = 0, sum w z = 0.
    btTransform inverse = object.rigid()->getWorldTransform().inverse();
    std::vector<btVector3>& rows = sprungRows_;
    rows.resize(count);
    btMatrix3x3 normal(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (size_t i = 0; i < count; ++i) {
        WheelCollider* wheel = object.wheels[i];
        wheel->Mount(stepCount_);
        btVector3 local = inverse * ToBt(wheel->mountPoint_);
        rows[i] = btVector3(1, local.x(), local.z());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) normal[r][c] += rows[i][r] * rows[i][c];
    }
    btScalar trace = normal[0][0] + normal[1][1] + normal[2][2];
    for (int d = 0; d < 3; ++d) normal[d][d] += 1e-4f * (trace + 1);
    btVector3 y = normal.inverse() * btVector3(mass, 0, 0);
    std::vector<float>& weights = sprungWeights_;
    weights.resize(count);
    float total = 0;
    for (size_t i = 0; i < count; ++i) {
        weights[i] = std::max(0.0f, static_cast<float>(rows[i].dot(y)));
        total += weights[i];
    }
    for (size_t i = 0; i < count; ++i)
        object.wheels[i]->sprungMass_ = total > 0 ? weights[i] * mass / total : mass / static_cast<float>(count);
}

void PhysicsWorld::SimulateWheels(float dt) {
    // A vehicle's wheels cast their suspension rays together: one broadphase search for all of them.
    for (size_t first = 0; first < wheels_.size();) {
        const PhysicsObject* body = wheels_[first]->GroundedBody();
        const int layer = wheels_[first]->gameObject()->layer;
        size_t end = first + 1;
        while (end < wheels_.size() && wheels_[end]->GroundedBody() == body && wheels_[end]->gameObject()->layer == layer)
            ++end;
        wheelRays_.clear();
        wheelGround_.assign(end - first, RayResult{});
        if (body) {
            for (size_t k = first; k < end; ++k) {
                RaySegment ray;
                wheels_[k]->Mount(stepCount_);
                wheels_[k]->SuspensionRay(ray.from, ray.to);
                wheelRays_.push_back(ray);
            }
            RayFilter filter;
            filter.layerMask = static_cast<int>(CollisionMask(layer));
            filter.ignore = body->object.get();
            RayClosestEach(wheelRays_, filter, wheelGround_);
        }
        for (size_t k = first; k < end; ++k) wheels_[k]->Simulate(*this, dt, wheelGround_[k - first]);
        first = end;
    }
}

void PhysicsWorld::BeforeStep(float dt) {
    btVector3 gravity = ToBt(Physics::gravity);
    if (gravity != gravity_) {
        gravity_ = gravity;
        world_->setGravity(gravity_);
        for (Rigidbody* body : bodies_) ApplyMassProperties(*body->object_);
    }
    for (Rigidbody* body : bodies_) {
        PhysicsObject& object = *body->object_;
        btRigidBody* rigid = object.rigid();
        if (!object.inWorld) continue;
        if (object.movePosition || object.moveRotation) {
            Quaternion rotation = object.moveRotation ? object.targetRotation : body->transform()->rotation();
            Vector3 position = object.movePosition ? object.targetPosition : body->transform()->position();
            btTransform pose(ToBt(rotation), ToBt(position + rotation * object.builtCenterOfMass));
            rigid->setWorldTransform(pose);
            // A kinematic body keeps its previous pose as the start of the sweep, so Bullet knows its speed.
            if (!body->isKinematic_) {
                rigid->setInterpolationWorldTransform(pose);
                rigid->activate(true);
            }
            world_->updateSingleAabb(rigid);
        }
        if (body->isKinematic_ || !rigid->isActive()) continue;
        Vector3 linear = FromBt(rigid->getLinearVelocity());
        Vector3 angular = FromBt(rigid->getAngularVelocity());
        if (body->drag > 0) linear /= 1 + body->drag * dt;
        if (body->angularDrag > 0) angular /= 1 + body->angularDrag * dt;
        rigid->setLinearVelocity(ToBt(linear));
        rigid->setAngularVelocity(ToBt(ConstrainedSpin(*body, *rigid, angular)));
        ComputeSprungMasses(object);
    }
    SimulateWheels(dt);
    for (Rigidbody* body : bodies_) {
        PhysicsObject& object = *body->object_;
        const btRigidBody* rigid = object.rigid();
        object.preLinear = FromBt(rigid->getLinearVelocity());
        object.preAngular = FromBt(rigid->getAngularVelocity());
        object.preCenter = FromBt(rigid->getCenterOfMassPosition());
    }
}

void PhysicsWorld::AfterStep() {
    for (Rigidbody* body : bodies_) {
        PhysicsObject& object = *body->object_;
        btRigidBody* rigid = object.rigid();
        if (!object.inWorld) continue;
        bool simulated = !body->isKinematic_ && rigid->isActive();
        if (simulated)
            rigid->setAngularVelocity(ToBt(ConstrainedSpin(*body, *rigid, FromBt(rigid->getAngularVelocity()))));
        if (simulated || object.movePosition || object.moveRotation) {
            const btTransform& pose = rigid->getWorldTransform();
            Quaternion rotation = FromBt(pose.getRotation());
            body->transform()->SetPositionAndRotation(FromBt(pose.getOrigin()) - rotation * object.builtCenterOfMass,
                                                      rotation);
            body->transform()->hasChanged = false;
            for (Collider* collider : object.children)
                if (collider) collider->transform()->hasChanged = false;
        }
        object.movePosition = object.moveRotation = false;
    }
    world_->updateAabbs();
}

void PhysicsWorld::Step(float dt) {
    Sync();
    BeforeStep(dt);
    // One step of exactly dt: no accumulator inside Bullet, so runs repeat exactly.
    world_->stepSimulation(dt, 0, dt);
    AfterStep();
    CollectContacts();
    DeliverEvents();
}

// --- contacts and callbacks ---------------------------------------------------------

void PhysicsWorld::CollectContacts() {
    struct NewContact {
        Collider* a;
        Collider* b;
        const PhysicsObject* objectA;
        const PhysicsObject* objectB;
        Collision forA, forB;
        bool velocitySet = false;
    };
    std::map<PairKey, TriggerPair> overlapping;
    std::map<PairKey, size_t> contactIndex;
    ++stepCount_;
    std::vector<NewContact> contacts;

    int manifolds = dispatcher_->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(m);
        const PhysicsObject* objectA = ObjectOf(manifold->getBody0());
        const PhysicsObject* objectB = ObjectOf(manifold->getBody1());
        if (!objectA || !objectB) continue;
        bool trigger = objectA->kind == PhysicsObject::Kind::Trigger || objectB->kind == PhysicsObject::Kind::Trigger;
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            Collider* a = ColliderAt(*objectA, point.m_index0);
            Collider* b = ColliderAt(*objectB, point.m_index1);
            if (!a || !b || a == b) continue;
            PairKey key = KeyOf(a, b);
            float distance = point.getDistance();
            if (trigger) {
                // Real overlap to enter; the manifold's own margin to stay.
                if (distance < 0 || triggers_.count(key)) {
                    bool aFirst = a->sequence() < b->sequence();
                    overlapping.emplace(key, TriggerPair{aFirst ? a : b, aFirst ? b : a});
                }
                continue;
            }
            auto touched = touching_.find(key);
            bool known = touched != touching_.end();
            bool beganThisStep = contactIndex.count(key) > 0;
            if (known && !beganThisStep) {
                touched->second = stepCount_;
                continue;
            }
            if (distance > kTouchDistance) continue;
            touching_[key] = stepCount_;

            auto [found, inserted] = contactIndex.try_emplace(key, contacts.size());
            if (inserted) contacts.push_back(NewContact{a, b, objectA, objectB, {}, {}});
            NewContact& contact = contacts[found->second];
            bool swapped = contact.a != a;
            // Bullet's normal points from body 1 to body 0.
            Vector3 towardsA = FromBt(point.m_normalWorldOnB) * (swapped ? -1.0f : 1.0f);
            Vector3 where = FromBt((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
            float impulse = point.getAppliedImpulse();
            contact.forA.contacts.push_back(ContactPoint{where, towardsA, distance, contact.a, contact.b});
            contact.forB.contacts.push_back(ContactPoint{where, -towardsA, distance, contact.b, contact.a});
            contact.forA.impulse += towardsA * impulse;
            contact.forB.impulse -= towardsA * impulse;
            if (!contact.velocitySet) {
                contact.velocitySet = true;
                Vector3 relative = PointVelocity(*contact.objectB, where) - PointVelocity(*contact.objectA, where);
                contact.forA.relativeVelocity = relative;
                contact.forB.relativeVelocity = -relative;
            }
        }
    }
    std::erase_if(touching_, [&](const auto& entry) { return stepCount_ - entry.second >= kContactGraceSteps; });

    for (const auto& [key, pair] : triggers_)
        if (!overlapping.count(key)) QueueTrigger(EventKind::TriggerExit, pair.a, pair.b);
    for (const auto& [key, pair] : overlapping)
        QueueTrigger(triggers_.count(key) ? EventKind::TriggerStay : EventKind::TriggerEnter, pair.a, pair.b);
    triggers_ = std::move(overlapping);

    for (NewContact& contact : contacts) {
        auto fill = [](Collision& collision, Collider* other, const PhysicsObject& otherObject) {
            collision.collider = other;
            collision.gameObject = other->gameObject();
            collision.transform = other->transform();
            collision.rigidbody = otherObject.kind == PhysicsObject::Kind::Body ? otherObject.body : nullptr;
        };
        fill(contact.forA, contact.b, *contact.objectB);
        fill(contact.forB, contact.a, *contact.objectA);
        events_.push_back(Event{EventKind::Collision, contact.a, contact.b, std::move(contact.forA)});
        events_.push_back(Event{EventKind::Collision, contact.b, contact.a, std::move(contact.forB)});
    }
}

void PhysicsWorld::QueueTrigger(EventKind kind, Collider* a, Collider* b) {
    if (!a || !b) return;
    events_.push_back(Event{kind, a, b, {}});
    events_.push_back(Event{kind, b, a, {}});
}

void PhysicsWorld::DeliverEvents() {
    if (delivering_) return;
    delivering_ = true;
    // Callbacks may switch colliders off, which queues more events; they run in this same pass.
    for (size_t i = 0; i < events_.size(); ++i) {
        // Out of the list first: a callback that queues more events may move the list.
        Event event = std::move(events_[i]);
        Deliver(event);
    }
    events_.clear();
    delivering_ = false;
}

void PhysicsWorld::Deliver(const Event& event) {
    Collider* self = event.self.get();
    Collider* other = event.other.get();
    if (!self || !other) return;
    std::vector<Ref<Behaviour>>& listeners = listeners_;
    listeners.clear();
    auto listen = [&](const GameObject* object) {
        if (!object || !object->activeInHierarchy()) return;
        for (const auto& component : object->components())
            if (component->isBehaviour() && !component->isDestroying())
                listeners.emplace_back(static_cast<Behaviour*>(component.get()));
    };
    GameObject* own = self->gameObject();
    listen(own);
    Rigidbody* body = self->attachedRigidbody();
    if (body && body->gameObject() != own) listen(body->gameObject());
    for (const Ref<Behaviour>& listener : listeners) {
        Behaviour* behaviour = listener.get();
        if (!behaviour || !event.other.get()) continue;
        switch (event.kind) {
            case EventKind::TriggerEnter:
                behaviour->OnTriggerEnter(other);
                break;
            case EventKind::TriggerStay:
                behaviour->OnTriggerStay(other);
                break;
            case EventKind::TriggerExit:
                behaviour->OnTriggerExit(other);
                break;
            case EventKind::Collision:
                behaviour->OnCollisionEnter(event.collision);
                break;
        }
    }
    listeners.clear();
}

// --- queries -------------------------------------------------------------------------

bool PhysicsWorld::RayClosest(const Vector3& from, const Vector3& to, const RayFilter& filter, RayResult& result) {
    ClosestRay callback(filter);
    btVector3 start = ToBt(from), end = ToBt(to);
    world_->rayTest(start, end, callback);
    if (!callback.hasHit()) return false;
    const RayHitRecord& hit = callback.hit;
    return Resolve(from, to, hit.object, hit.fraction, hit.normal, hit.part, hit.index, result);
}

bool PhysicsWorld::Resolve(const Vector3& from, const Vector3& to, const btCollisionObject* hitObject,
                           btScalar fraction, const btVector3& normal, int part, int index, RayResult& result) const {
    const PhysicsObject* object = ObjectOf(hitObject);
    if (!object) return false;
    result.object = object;
    result.collider = ColliderAt(*object, part == -1 ? index : -1);
    result.point = FromBt(ToBt(from).lerp(ToBt(to), fraction));
    result.normal = FromBt(normal);
    result.distance = (to - from).magnitude() * fraction;
    result.triangleIndex = part >= 0 ? index : -1;
    return result.collider != nullptr;
}

void PhysicsWorld::RayCompound(const btCollisionObject& object, const btCompoundShape& compound, const btVector3& start,
                               const btVector3& end, btCollisionWorld::RayResultCallback& callback,
                               const NearbyStatics* nearby, const NearbyStatics::Piece* piece) {
    auto rayChild = [&](int child) {
        const btCollisionShape* part = compound.getChildShape(child);
        const btTransform pose = object.getWorldTransform() * compound.getChildTransform(child);
        ChildRay tagged(callback, child);
        if (part->getShapeType() != BOX_SHAPE_PROXYTYPE) {
            const btTransform from(btQuaternion::getIdentity(), start), to(btQuaternion::getIdentity(), end);
            btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(&object), part, pose, tagged);
            return;
        }
        btScalar fraction;
        btVector3 normal;
        if (RayEntersBox(pose, *static_cast<const btBoxShape*>(part), start, end, fraction, normal) &&
            fraction < callback.m_closestHitFraction) {
            btCollisionWorld::LocalRayResult hit(&object, nullptr, normal, fraction);
            tagged.addSingleResult(hit, true);
        }
    };
    const btDbvt* tree = compound.getDynamicAabbTree();
    if (!tree || !tree->m_root || compound.getNumChildShapes() <= kFewChildren) {
        for (int child = 0; child < compound.getNumChildShapes(); ++child) {
            btVector3 low, high, faceNormal;
            compound.getChildShape(child)->getAabb(object.getWorldTransform() * compound.getChildTransform(child), low,
                                                   high);
            btScalar enter = 1;
            if (!btRayAabb(start, end, low, high, enter, faceNormal) || enter > callback.m_closestHitFraction) continue;
            rayChild(child);
        }
        return;
    }
    // A long run of barriers: down the compound's own tree in its frame, with a stack kept between rays.
    struct Leaves final : btDbvt::ICollide {
        decltype(rayChild)& ray;
        explicit Leaves(decltype(rayChild)& r) : ray(r) {}
        void Process(const btDbvtNode* leaf) override { ray(leaf->dataAsInt); }
    } leaves(rayChild);
    const btVector3 localFrom = object.getWorldTransform().invXform(start);
    const btVector3 localTo = object.getWorldTransform().invXform(end);
    btVector3 direction = localTo - localFrom;
    const btScalar length = direction.length();
    if (length < SIMD_EPSILON) return;
    direction /= length;
    btVector3 inverse;
    for (int axis = 0; axis < 3; ++axis)
        inverse[axis] = direction[axis] == 0 ? BT_LARGE_FLOAT : 1 / direction[axis];
    unsigned signs[3] = {inverse[0] < 0, inverse[1] < 0, inverse[2] < 0};
    if (nearby && piece && piece->kind == NearbyStatics::Piece::Kind::Compound) {
        // The children near the vehicle, in the order of the walk below and through the same test it
        // gives a leaf: every box the walk reaches is on the list, and its parents pass whenever it does.
        for (uint32_t i = piece->first; i < piece->first + piece->count; ++i) {
            const NearbyStatics::Leaf& leaf = nearby->leaves[i];
            const btVector3 bounds[2] = {leaf.low, leaf.high};
            btScalar enter = 1;
            if (btRayAabb2(localFrom, inverse, signs, bounds, enter, 0, length)) rayChild(leaf.child);
        }
        return;
    }
    const btVector3 none(0, 0, 0);
    tree->rayTestInternal(tree->m_root, localFrom, localTo, inverse, signs, length, none, none, treeStack_, leaves);
}

namespace {

// Below this many metres of margin round a batch of rays, the cached region is rebuilt too often;
// above it, every ray checks too long a list.
constexpr float kNearbyMargin = 2;
// A batch spread wider than this (a vehicle's wheels span a few metres) is not cached.
constexpr float kNearbySpan = 8;
// Rounding slack when the region is carried into a piece's own frame.
constexpr float kNearbySlack = 0.05f;
// The side of a ground cell of a terrain piece, and how far above a cell's highest triangle a ray
// must stay to be sure of missing the terrain there (a triangle accepts hits a fraction of a
// millimetre past its edges).
constexpr float kGroundCell = 0.5f;
constexpr float kGroundClearance = 0.05f;

// The box in `pose`'s frame around a world-space box.
void LocalBox(const btTransform& pose, const btVector3& low, const btVector3& high, btVector3& localLow,
              btVector3& localHigh) {
    const btTransform inverse = pose.inverse();
    for (int corner = 0; corner < 8; ++corner) {
        const btVector3 point = inverse * btVector3(corner & 1 ? high.x() : low.x(), corner & 2 ? high.y() : low.y(),
                                                    corner & 4 ? high.z() : low.z());
        if (corner == 0) {
            localLow = localHigh = point;
        } else {
            localLow.setMin(point);
            localHigh.setMax(point);
        }
    }
    const btVector3 slack(kNearbySlack, kNearbySlack, kNearbySlack);
    localLow -= slack;
    localHigh += slack;
}

// A mesh's triangles whose boxes meet `low`..`high` (in the mesh's frame), in the order Bullet's
// stackless walk of the mesh's tree reports them, with their corners read as that walk reads them.
// False for a mesh stored in a form the game does not build.
bool NearTriangles(const btBvhTriangleMeshShape& shape, const btVector3& low, const btVector3& high,
                   std::vector<NearbyStatics::Triangle>& out) {
    auto* tree = const_cast<btBvhTriangleMeshShape&>(shape).getOptimizedBvh();
    const btStridingMeshInterface* mesh = shape.getMeshInterface();
    unsigned short queryLow[3], queryHigh[3];
    tree->quantizeWithClamp(queryLow, low, 0);
    tree->quantizeWithClamp(queryHigh, high, 1);
    const auto& nodes = tree->getQuantizedNodeArray();
    if (nodes.size() == 0) return true;
    const int end = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    const btVector3& scaling = mesh->getScaling();
    for (int at = 0; at < end;) {
        const btQuantizedBvhNode& node = nodes[at];
        const bool overlap = testQuantizedAabbAgainstQuantizedAabb(queryLow, queryHigh, node.m_quantizedAabbMin,
                                                                   node.m_quantizedAabbMax);
        if (node.isLeafNode() && overlap) {
            NearbyStatics::Triangle triangle;
            std::copy(node.m_quantizedAabbMin, node.m_quantizedAabbMin + 3, triangle.low);
            std::copy(node.m_quantizedAabbMax, node.m_quantizedAabbMax + 3, triangle.high);
            triangle.part = node.getPartId();
            triangle.index = node.getTriangleIndex();
            const unsigned char *vertices, *indices;
            int vertexCount, faceCount, vertexStride, indexStride;
            PHY_ScalarType vertexType, indexType;
            mesh->getLockedReadOnlyVertexIndexBase(&vertices, vertexCount, vertexType, vertexStride, &indices,
                                                   indexStride, faceCount, indexType, triangle.part);
            if (vertexType != PHY_FLOAT || indexType != PHY_INTEGER) {
                mesh->unLockReadOnlyVertexBase(triangle.part);
                return false;
            }
            const auto* face = reinterpret_cast<const unsigned int*>(indices + triangle.index * indexStride);
            for (int j = 2; j >= 0; --j) {
                const auto* vertex = reinterpret_cast<const float*>(vertices + face[j] * vertexStride);
                triangle.corners[j] =
                    btVector3(vertex[0] * scaling.getX(), vertex[1] * scaling.getY(), vertex[2] * scaling.getZ());
            }
            mesh->unLockReadOnlyVertexBase(triangle.part);
            out.push_back(triangle);
        }
        at += overlap || node.isLeafNode() ? 1 : node.getEscapeIndex();
    }
    return true;
}

// A compound's children whose boxes meet `low`..`high` (in the compound's frame), in the order a
// depth-first walk of its tree reaches them (the second child of each node first, as Bullet's walks go).
void NearLeaves(const btCompoundShape& compound, const btVector3& low, const btVector3& high,
                std::vector<NearbyStatics::Leaf>& out, btAlignedObjectArray<const btDbvtNode*>& stack) {
    const btDbvtVolume region = btDbvtVolume::FromMM(low, high);
    stack.resize(0);
    stack.push_back(compound.getDynamicAabbTree()->m_root);
    while (stack.size() > 0) {
        const btDbvtNode* node = stack[stack.size() - 1];
        stack.pop_back();
        if (!Intersect(node->volume, region)) continue;
        if (node->isinternal()) {
            stack.push_back(node->childs[0]);
            stack.push_back(node->childs[1]);
        } else {
            out.push_back(NearbyStatics::Leaf{node->volume.Mins(), node->volume.Maxs(), node->dataAsInt});
        }
    }
}

// The ground cell along one axis of a world coordinate, from the grid's corner.
int CellOf(float coordinate, float corner) { return static_cast<int>(std::floor((coordinate - corner) / kGroundCell)); }

// The grid of ground cells of a terrain piece over the region: each cell holds the highest corner of
// the terrain's triangles over it (or nothing), all in world space.
void NearGround(const btCollisionObject& object, const btConcaveShape& shape, NearbyStatics& nearby,
                NearbyStatics::Piece& piece) {
    piece.cornerX = nearby.low.x();
    piece.cornerZ = nearby.low.z();
    piece.columns = static_cast<int>(std::ceil((nearby.high.x() - nearby.low.x()) / kGroundCell)) + 1;
    piece.rows = static_cast<int>(std::ceil((nearby.high.z() - nearby.low.z()) / kGroundCell)) + 1;
    piece.first = static_cast<uint32_t>(nearby.ground.size());
    piece.count = static_cast<uint32_t>(piece.columns * piece.rows);
    nearby.ground.resize(nearby.ground.size() + piece.count, -BT_LARGE_FLOAT);

    struct Mark final : btTriangleCallback {
        const btTransform& pose;
        NearbyStatics::Piece& piece;
        float* cells;
        Mark(const btTransform& p, NearbyStatics::Piece& into, float* ground) : pose(p), piece(into), cells(ground) {}
        void processTriangle(btVector3* triangle, int, int) override {
            btVector3 low = pose * triangle[0], high = low;
            for (int j = 1; j < 3; ++j) {
                const btVector3 corner = pose * triangle[j];
                low.setMin(corner);
                high.setMax(corner);
            }
            const int x0 = std::max(0, CellOf(low.x() - kNearbySlack, piece.cornerX));
            const int z0 = std::max(0, CellOf(low.z() - kNearbySlack, piece.cornerZ));
            const int x1 = std::min(piece.columns - 1, CellOf(high.x() + kNearbySlack, piece.cornerX));
            const int z1 = std::min(piece.rows - 1, CellOf(high.z() + kNearbySlack, piece.cornerZ));
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) {
                    float& cell = cells[z * piece.columns + x];
                    cell = std::max(cell, static_cast<float>(high.y()));
                }
        }
    } mark(object.getWorldTransform(), piece, nearby.ground.data() + piece.first);
    // Every triangle under the region, however high or low: the terrain's own search skips
    // triangles outside the box's height range.
    btVector3 localLow, localHigh;
    LocalBox(object.getWorldTransform(), nearby.low, nearby.high, localLow, localHigh);
    localLow.setY(-1e6f);
    localHigh.setY(1e6f);
    shape.processAllTriangles(&mark, localLow, localHigh);
}

// Whether the part of a ray up to `reach` (a fraction of it) passes above every triangle of a terrain
// piece, so that the terrain cannot meet it there.
bool AboveGround(const NearbyStatics& nearby, const NearbyStatics::Piece& piece, const btVector3& start,
                 const btVector3& end, btScalar reach) {
    const btVector3 stop = start.lerp(end, reach);
    const btScalar lowest = std::min(start.y(), stop.y());
    const int x0 = CellOf(std::min(start.x(), stop.x()) - kNearbySlack, piece.cornerX);
    const int z0 = CellOf(std::min(start.z(), stop.z()) - kNearbySlack, piece.cornerZ);
    const int x1 = CellOf(std::max(start.x(), stop.x()) + kNearbySlack, piece.cornerX);
    const int z1 = CellOf(std::max(start.z(), stop.z()) + kNearbySlack, piece.cornerZ);
    if (x0 < 0 || z0 < 0 || x1 >= piece.columns || z1 >= piece.rows) return false;
    const float* cells = nearby.ground.data() + piece.first;
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            if (!(lowest > cells[z * piece.columns + x] + kGroundClearance)) return false;
    return true;
}

// The grid of a still mesh's heights for its pose now, made again when the mesh has moved.
const MeshHeights& HeightsOf(PhysicsObject& owner, const btCollisionObject& object,
                             const btBvhTriangleMeshShape& shape) {
    if (!owner.heights) owner.heights = std::make_unique<MeshHeights>();
    MeshHeights& grid = *owner.heights;
    const btTransform& pose = object.getWorldTransform();
    if (grid.built && std::memcmp(&grid.pose, &pose, sizeof pose) == 0) return grid;
    grid.pose = pose;
    grid.built = true;
    btVector3 low, high;
    shape.getAabb(pose, low, high);
    // Cells of a couple of metres: rays over a road chunk cross a few dozen of them.
    grid.cell = std::max(2.0f, std::max(high.x() - low.x(), high.z() - low.z()) / 256);
    grid.cornerX = low.x() - kNearbySlack;
    grid.cornerZ = low.z() - kNearbySlack;
    grid.columns = static_cast<int>((high.x() - grid.cornerX + kNearbySlack) / grid.cell) + 1;
    grid.rows = static_cast<int>((high.z() - grid.cornerZ + kNearbySlack) / grid.cell) + 1;
    grid.tops.assign(static_cast<size_t>(grid.columns) * static_cast<size_t>(grid.rows), -BT_LARGE_FLOAT);
    auto cellOf = [&](float coordinate, float corner, int count) {
        return std::clamp(static_cast<int>(std::floor((coordinate - corner) / grid.cell)), 0, count - 1);
    };
    struct Mark final : btTriangleCallback {
        std::function<void(const btVector3*)> mark;
        void processTriangle(btVector3* triangle, int, int) override { mark(triangle); }
    } mark;
    mark.mark = [&](const btVector3* triangle) {
        btVector3 lowest = pose * triangle[0], highest = lowest;
        for (int j = 1; j < 3; ++j) {
            const btVector3 corner = pose * triangle[j];
            lowest.setMin(corner);
            highest.setMax(corner);
        }
        const int x0 = cellOf(lowest.x() - kNearbySlack, grid.cornerX, grid.columns);
        const int x1 = cellOf(highest.x() + kNearbySlack, grid.cornerX, grid.columns);
        const int z0 = cellOf(lowest.z() - kNearbySlack, grid.cornerZ, grid.rows);
        const int z1 = cellOf(highest.z() + kNearbySlack, grid.cornerZ, grid.rows);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                float& top = grid.tops[static_cast<size_t>(z * grid.columns + x)];
                top = std::max(top, static_cast<float>(highest.y()));
            }
    };
    const btVector3 everywhere(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    shape.processAllTriangles(&mark, -everywhere, everywhere);
    return grid;
}

// Whether the part of a ray up to `reach` (a fraction of it) passes above every triangle of a mesh.
bool AboveMesh(const MeshHeights& grid, const btVector3& start, const btVector3& end, btScalar reach) {
    const btVector3 stop = start.lerp(end, reach);
    const btScalar lowest = std::min(start.y(), stop.y());
    auto cellOf = [&](float coordinate, float corner, int count) {
        return std::clamp(static_cast<int>(std::floor((coordinate - corner) / grid.cell)), 0, count - 1);
    };
    const int x0 = cellOf(std::min(start.x(), stop.x()) - kNearbySlack, grid.cornerX, grid.columns);
    const int x1 = cellOf(std::max(start.x(), stop.x()) + kNearbySlack, grid.cornerX, grid.columns);
    const int z0 = cellOf(std::min(start.z(), stop.z()) - kNearbySlack, grid.cornerZ, grid.rows);
    const int z1 = cellOf(std::max(start.z(), stop.z()) + kNearbySlack, grid.cornerZ, grid.rows);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            if (!(lowest > grid.tops[static_cast<size_t>(z * grid.columns + x)] + kGroundClearance)) return false;
    return true;
}

}  // namespace

NearbyStatics* PhysicsWorld::NearbyFor(std::span<const RaySegment> rays, const RayFilter& filter, const btVector3& low,
                                       const btVector3& high) {
    PhysicsObject* owner = ObjectOf(filter.ignore);
    if (!owner || owner->kind != PhysicsObject::Kind::Body || filter.targets == RayTargets::Bodies) return nullptr;
    // Bullet reshapes its still set for a while after anything joins it.
    auto& broadphase = static_cast<btDbvtBroadphase&>(*broadphase_);
    if (broadphase.m_fixedleft != 0) return nullptr;
    const btVector3 span = high - low;
    if (span.x() > kNearbySpan || span.y() > kNearbySpan || span.z() > kNearbySpan) return nullptr;
    for (const RaySegment& ray : rays)
        if ((ToBt(ray.to) - ToBt(ray.from)).length2() >= kShortRay * kShortRay) return nullptr;

    if (!owner->nearby) owner->nearby = std::make_unique<NearbyStatics>();
    NearbyStatics& nearby = *owner->nearby;
    const btDbvt& still = broadphase.m_sets[1];
    const bool current = nearby.built && nearby.layerMask == filter.layerMask &&
                         nearby.hitTriggers == filter.hitTriggers && nearby.targets == filter.targets &&
                         nearby.stillRoot == still.m_root && nearby.stillLeaves == still.m_leaves &&
                         nearby.stillPath == still.m_opath && nearby.version == stillVersion_ &&
                         low.x() >= nearby.low.x() && low.y() >= nearby.low.y() && low.z() >= nearby.low.z() &&
                         high.x() <= nearby.high.x() && high.y() <= nearby.high.y() && high.z() <= nearby.high.z();
    if (!current) {
        const btVector3 margin(kNearbyMargin, kNearbyMargin, kNearbyMargin);
        nearby.low = low - margin;
        nearby.high = high + margin;
        BuildNearby(nearby, filter);
    }
    return &nearby;
}

void PhysicsWorld::BuildNearby(NearbyStatics& nearby, const RayFilter& filter) {
    auto& broadphase = static_cast<btDbvtBroadphase&>(*broadphase_);
    const btDbvt& still = broadphase.m_sets[1];
    nearby.layerMask = filter.layerMask;
    nearby.hitTriggers = filter.hitTriggers;
    nearby.targets = filter.targets;
    nearby.stillRoot = still.m_root;
    nearby.stillLeaves = still.m_leaves;
    nearby.stillPath = still.m_opath;
    nearby.version = stillVersion_;
    nearby.built = true;
    nearby.pieces.clear();
    nearby.triangles.clear();
    nearby.leaves.clear();
    nearby.ground.clear();

    // The still set's objects in the region, in the order of the broadphase's own box search.
    struct Collect final : btDbvt::ICollide {
        const RayFilter& filter;
        std::vector<NearbyStatics::Piece>& pieces;
        Collect(const RayFilter& f, std::vector<NearbyStatics::Piece>& out) : filter(f), pieces(out) {}
        void Process(const btDbvtNode* leaf) override {
            auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
            if (!AcceptedByRay(proxy, filter)) return;
            pieces.emplace_back();
            pieces.back().proxy = proxy;
        }
    } collect(filter, nearby.pieces);
    still.collideTV(still.m_root, btDbvtVolume::FromMM(nearby.low, nearby.high), collect);

    for (NearbyStatics::Piece& piece : nearby.pieces) {
        auto* object = static_cast<const btCollisionObject*>(piece.proxy->m_clientObject);
        const PhysicsObject* owner = ObjectOf(object);
        if (!owner || owner->movable()) continue;
        const btCollisionShape* shape = object->getCollisionShape();
        btVector3 localLow, localHigh;
        if (shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
            const auto& mesh = *static_cast<const btBvhTriangleMeshShape*>(shape);
            if (!mesh.usesQuantizedAabbCompression()) continue;
            LocalBox(object->getWorldTransform(), nearby.low, nearby.high, localLow, localHigh);
            const size_t first = nearby.triangles.size();
            if (!NearTriangles(mesh, localLow, localHigh, nearby.triangles)) {
                nearby.triangles.resize(first);
                continue;
            }
            piece.kind = NearbyStatics::Piece::Kind::Mesh;
            piece.inverse = object->getWorldTransform().inverse();
            piece.first = static_cast<uint32_t>(first);
            piece.count = static_cast<uint32_t>(nearby.triangles.size() - first);
        } else if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto& compound = *static_cast<const btCompoundShape*>(shape);
            const btDbvt* tree = compound.getDynamicAabbTree();
            if (!tree || !tree->m_root || compound.getNumChildShapes() <= kFewChildren) continue;
            LocalBox(object->getWorldTransform(), nearby.low, nearby.high, localLow, localHigh);
            piece.kind = NearbyStatics::Piece::Kind::Compound;
            piece.first = static_cast<uint32_t>(nearby.leaves.size());
            NearLeaves(compound, localLow, localHigh, nearby.leaves, treeStack_);
            piece.count = static_cast<uint32_t>(nearby.leaves.size()) - piece.first;
        } else if (shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) {
            piece.kind = NearbyStatics::Piece::Kind::Terrain;
            NearGround(*object, *static_cast<const btConcaveShape*>(shape), nearby, piece);
        }
    }
}

void PhysicsWorld::RayClosestEach(std::span<const RaySegment> rays, const RayFilter& filter,
                                  std::span<RayResult> results) {
    if (rays.empty()) return;
    // What lies near any of the rays, from one search of the broadphase.
    btVector3 low = ToBt(rays[0].from), high = low;
    for (const RaySegment& ray : rays) {
        low.setMin(ToBt(ray.from));
        low.setMin(ToBt(ray.to));
        high.setMax(ToBt(ray.from));
        high.setMax(ToBt(ray.to));
    }
    struct Gather final : btBroadphaseAabbCallback {
        const RayFilter& filter;
        std::vector<RayCandidate>& found;
        Gather(const RayFilter& f, std::vector<RayCandidate>& out) : filter(f), found(out) {}
        bool process(const btBroadphaseProxy* proxy) override {
            if (AcceptedByRay(proxy, filter)) found.push_back(RayCandidate{proxy, nullptr});
            return true;
        }
    };
    // The broadphase's own box search, for the moving set only.
    struct GatherMoving final : btDbvt::ICollide {
        Gather& gather;
        explicit GatherMoving(Gather& g) : gather(g) {}
        void Process(const btDbvtNode* leaf) override {
            gather.process(static_cast<const btBroadphaseProxy*>(leaf->data));
        }
    };
    nearRay_.clear();
    NearbyStatics* nearby = NearbyFor(rays, filter, low, high);
    if (nearby) {
        // As the broadphase's search would list them: its moving set, then its still set, whose part
        // near the rays is cached.
        const auto& broadphase = static_cast<const btDbvtBroadphase&>(*broadphase_);
        const btDbvtVolume bounds = btDbvtVolume::FromMM(low, high);
        Gather gather(filter, nearRay_);
        GatherMoving moving(gather);
        broadphase.m_sets[0].collideTV(broadphase.m_sets[0].m_root, bounds, moving);
        for (const NearbyStatics::Piece& piece : nearby->pieces)
            if (Intersect(static_cast<const btDbvtProxy*>(piece.proxy)->leaf->volume, bounds))
                nearRay_.push_back(RayCandidate{piece.proxy, &piece});
    } else if (filter.targets == RayTargets::Bodies && !filter.hitTriggers) {
        // A few bodies among hundreds of track pieces: their boxes are quicker to check one by one.
        for (Rigidbody* body : bodies_) {
            const PhysicsObject* object = body->object_;
            const btBroadphaseProxy* proxy = object && object->inWorld ? object->object->getBroadphaseHandle() : nullptr;
            if (proxy && TestAabbAgainstAabb2(low, high, proxy->m_aabbMin, proxy->m_aabbMax) &&
                AcceptedByRay(proxy, filter))
                nearRay_.push_back(RayCandidate{proxy, nullptr});
        }
    } else {
        Gather gather(filter, nearRay_);
        broadphase_->aabbTest(low, high, gather);
    }

    for (size_t k = 0; k < rays.size(); ++k) {
        results[k] = RayResult{};
        const btVector3 start = ToBt(rays[k].from), end = ToBt(rays[k].to);
        ClosestRay callback(filter);
        const bool shortRay = (end - start).length2() < kShortRay * kShortRay;
        auto rayAt = [&](const RayCandidate& candidate) {
            const btBroadphaseProxy* proxy = candidate.proxy;
            // The broadphase's own test before the shape's: the ray must cross the object's box. A ray
            // that starts well inside the box enters it at once, which is what the test would find.
            if (!StartsWellInside(start, proxy->m_aabbMin, proxy->m_aabbMax)) {
                btScalar along = 1;
                btVector3 faceNormal;
                if (!btRayAabb(start, end, proxy->m_aabbMin, proxy->m_aabbMax, along, faceNormal)) return;
                if (along > callback.m_closestHitFraction) return;
            }
            auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const btCollisionShape* shape = object->getCollisionShape();
            if (shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE && !candidate.piece) {
                // A still mesh the ray passes above, all the way to its nearest hit so far, cannot be met.
                PhysicsObject* owner = ObjectOf(object);
                if (owner && owner->kind == PhysicsObject::Kind::Static &&
                    AboveMesh(HeightsOf(*owner, *object, *static_cast<const btBvhTriangleMeshShape*>(shape)), start,
                              end, callback.m_closestHitFraction))
                    return;
            }
            if (shortRay && shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
                const bool cached = candidate.piece && candidate.piece->kind == NearbyStatics::Piece::Kind::Mesh;
                const btTransform inverse = cached ? candidate.piece->inverse : object->getWorldTransform().inverse();
                const btVector3 localFrom = inverse * start, localTo = inverse * end;
                MeshRay triangles(localFrom, localTo, callback, object);
                btVector3 low = localFrom, high = localFrom;
                low.setMin(localTo);
                high.setMax(localTo);
                if (cached) {
                    // The triangles the tree walk would reach: those whose quantised boxes meet the ray's.
                    const btQuantizedBvh& tree =
                        *const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(shape))
                             ->getOptimizedBvh();
                    unsigned short queryLow[3], queryHigh[3];
                    tree.quantizeWithClamp(queryLow, low, 0);
                    tree.quantizeWithClamp(queryHigh, high, 1);
                    const NearbyStatics::Piece& piece = *candidate.piece;
                    for (uint32_t i = piece.first; i < piece.first + piece.count; ++i) {
                        const NearbyStatics::Triangle& triangle = nearby->triangles[i];
                        if (!testQuantizedAabbAgainstQuantizedAabb(queryLow, queryHigh, triangle.low, triangle.high))
                            continue;
                        btVector3 corners[3] = {triangle.corners[0], triangle.corners[1], triangle.corners[2]};
                        triangles.processTriangle(corners, triangle.part, triangle.index);
                    }
                    return;
                }
                static_cast<const btConcaveShape*>(shape)->processAllTriangles(&triangles, low, high);
                return;
            }
            if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
                RayCompound(*object, *static_cast<const btCompoundShape*>(shape), start, end, callback, nearby,
                            candidate.piece);
                return;
            }
            if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                btScalar fraction;
                btVector3 normal;
                if (RayEntersBox(object->getWorldTransform(), *static_cast<const btBoxShape*>(shape), start, end,
                                 fraction, normal) &&
                    fraction < callback.m_closestHitFraction) {
                    btCollisionWorld::LocalRayResult hit(object, nullptr, normal, fraction);
                    callback.addSingleResult(hit, true);
                }
                return;
            }
            // Bullet's own test, with the ray as transforms.
            const btTransform from(btQuaternion::getIdentity(), start), to(btQuaternion::getIdentity(), end);
            btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(object), shape,
                                            object->getWorldTransform(), callback);
        };
        // Terrain pieces wait until the rest have had their turn: the ray often ends on the road
        // before it could reach the ground beneath, and then the terrain need not be searched at all.
        // The nearest hit is the same in any order as long as, at equal distances, the piece first in
        // the list still wins, as it does when the pieces go in turn.
        size_t nearest = nearRay_.size();  // the candidate that gave the nearest hit so far
        size_t waiting = 0;
        for (size_t i = 0; i < nearRay_.size(); ++i) {
            const RayCandidate& candidate = nearRay_[i];
            if (candidate.piece && candidate.piece->kind == NearbyStatics::Piece::Kind::Terrain) {
                ++waiting;
                continue;
            }
            const int taken = callback.taken;
            rayAt(candidate);
            if (callback.taken != taken) nearest = i;
        }
        for (size_t i = 0; waiting > 0 && i < nearRay_.size(); ++i) {
            const RayCandidate& candidate = nearRay_[i];
            if (!candidate.piece || candidate.piece->kind != NearbyStatics::Piece::Kind::Terrain) continue;
            --waiting;
            const btScalar closest = callback.m_closestHitFraction;
            // A piece before the nearest one in the list would have taken a hit at the same distance.
            const btScalar reach = nearest < i || nearest == nearRay_.size() ? closest : std::nextafter(closest, 2.0f);
            if (AboveGround(*nearby, *candidate.piece, start, end, reach)) continue;
            const int taken = callback.taken;
            callback.m_closestHitFraction = reach;
            rayAt(candidate);
            if (callback.taken != taken)
                nearest = i;
            else
                callback.m_closestHitFraction = closest;
        }
        if (!callback.hasHit()) continue;
        const RayHitRecord& hit = callback.hit;
        if (!Resolve(rays[k].from, rays[k].to, hit.object, hit.fraction, hit.normal, hit.part, hit.index, results[k]))
            results[k] = RayResult{};
    }
}

const btCollisionObject* PhysicsWorld::BodyObject(const Rigidbody* body) const {
    return body && body->object_ ? body->object_->object.get() : nullptr;
}

std::vector<PhysicsWorld::RayResult> PhysicsWorld::RayAll(const Vector3& from, const Vector3& to,
                                                          const RayFilter& filter) {
    AllRays callback(filter);
    btVector3 start = ToBt(from), end = ToBt(to);
    world_->rayTest(start, end, callback);
    std::stable_sort(callback.hits.begin(), callback.hits.end(),
                     [](const RayHitRecord& a, const RayHitRecord& b) { return a.fraction < b.fraction; });
    std::vector<RayResult> results;
    float length = (to - from).magnitude();
    for (const RayHitRecord& hit : callback.hits) {
        const PhysicsObject* object = ObjectOf(hit.object);
        if (!object) continue;
        RayResult result;
        result.object = object;
        result.collider = ColliderAt(*object, hit.part == -1 ? hit.index : -1);
        if (!result.collider) continue;
        result.point = FromBt(start.lerp(end, hit.fraction));
        result.normal = FromBt(hit.normal);
        result.distance = length * hit.fraction;
        result.triangleIndex = hit.part >= 0 ? hit.index : -1;
        results.push_back(result);
    }
    return results;
}

void PhysicsWorld::FillHit(const RayResult& result, RaycastHit& hit) {
    hit.point = result.point;
    hit.normal = result.normal;
    hit.distance = result.distance;
    hit.collider = result.collider;
    hit.transform = result.collider ? result.collider->transform() : nullptr;
    hit.rigidbody = result.object ? result.object->body : nullptr;
    hit.triangleIndex = result.triangleIndex;
}
