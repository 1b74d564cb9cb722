/*
 * Keeps a Bullet world in step with the scene's rigidbodies, colliders and wheels. Components
 * register here and become PhysicsObject records, which own the Bullet objects and shapes; adding
 * or removing one marks the structure dirty, and the next Sync rebuilds what no longer matches
 * before it copies moved transforms into Bullet. Step then runs in a fixed order: Sync, preparing
 * bodies, wheels, the solver, writing poses back to the transforms, and last collecting and
 * delivering contacts. Queries between steps go through SyncForQuery, which skips that work while
 * nothing has moved. A transform's changed flag is the shared signal: whoever has brought Bullet
 * and the transform into agreement clears it.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <chrono>

#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsDebugDraw.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

namespace {

// Bodies below these speeds for two seconds fall asleep.
constexpr float kSleepLinear = 0.05f;
constexpr float kSleepAngular = 0.05f;

// Bullet refreshes the box of every awake object each step. Only bodies move by themselves: static
// colliders and triggers (kept awake to sense sleeping bodies) get their box refreshed when their
// transform is moved, by the pose sync.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    // WriteBackBodies calls this once more after the solver, so the boxes fit the poses the step
    // ended with and not those it began with.
    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* object = m_collisionObjects[i];
            if (object->isActive() && btRigidBody::upcast(object)) updateSingleAabb(object);
        }
    }
};

// Holds the one world. The pointer is null before Boot and after Shutdown, and also while the
// world's constructor or destructor runs, so callbacks that reach the world through Get have to
// test it.
std::unique_ptr<PhysicsWorld>& Instance() {
    static std::unique_ptr<PhysicsWorld> world;
    return world;
}

// Materials meet at the average of their friction and of their bounciness.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    // For example, frictions of 0.6 and 0.2 meet at 0.4. Bullet's own default multiplies the two,
    // which would give 0.12.
    return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

// Takes rotation and position without scale, since a Bullet pose has no scale. The scale goes into
// the shape through BuildShape instead, which is why a changed scale means building again and not
// just moving.
btTransform PoseOf(const Transform* transform) {
    return btTransform(ToBt(transform->rotation()), ToBt(transform->position()));
}

// Fewer static colliders than this settling at once leave the static tree as Bullet files them: a
// track's few hundred pieces cost a moving body a short walk even so; thousands of separate barriers
// cost it one as long as the track.
constexpr int kStaticBatch = 256;

// Times the phases of one step into the profile: each lap adds the time since the last.
class StepTimer {
public:
    StepTimer() : last_(std::chrono::steady_clock::now()) {}
    // Adds to the phase without resetting it, so the profile sums over steps. Time spent since the
    // previous Lap is charged to the phase named now, so each call belongs right after the work it
    // measures.
    void Lap(double& phase) {
        const auto now = std::chrono::steady_clock::now();
        phase += std::chrono::duration<double>(now - last_).count();
        last_ = now;
    }

private:
    std::chrono::steady_clock::time_point last_;
};

bool NearlyEqual(const Vector3& a, const Vector3& b) { return (a - b).sqrMagnitude() < 1e-10f; }

// Which pairs of objects Bullet may consider: the layer matrix, no
// static-static pairs, nothing of a body against itself, ignored pairs.
class LayerFilter final : public btOverlapFilterCallback {
public:
    explicit LayerFilter(const PhysicsWorld& world) : world_(world) {}

    // Bullet asks this when two boxes begin to overlap, before the pair exists. A refused pair
    // costs no narrow phase later, but a rule that changes afterwards does not remove a pair
    // already made; SetIgnoreCollision does that itself.
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
        auto* objectA = static_cast<btCollisionObject*>(proxy0->m_clientObject);
        auto* objectB = static_cast<btCollisionObject*>(proxy1->m_clientObject);
        const PhysicsObject* a = ObjectOf(objectA);
        const PhysicsObject* b = ObjectOf(objectB);
        if (!a || !b) return false;
        if (!a->movable() && !b->movable()) return false;
        // A trigger carried by a body has that body set, so it does not sense the body's own
        // colliders. Static colliders have none, hence the null test: without it any two objects
        // with no body would count as one.
        if (a->body && a->body == b->body) return false;
        if (a->kind == PhysicsObject::Kind::Body && a->children.empty()) return false;
        if (b->kind == PhysicsObject::Kind::Body && b->children.empty()) return false;
        // Bullet keeps a list of ignored objects on each side, so both are asked.
        if (!objectA->checkCollideWith(objectB) || !objectB->checkCollideWith(objectA)) return false;
        // Bit n of a layer's mask stands for layer n. With a on layer 3 and b on layer 5, the mask
        // of layer 3 is shifted right by 5 and its lowest bit is the answer.
        return ((world_.CollisionMask(a->layer) >> b->layer) & 1u) != 0;
    }

private:
    const PhysicsWorld& world_;
};

// Triggers only need to know what is inside them. Between boxes the separating-axis test says so without
// Bullet's contact points and manifolds; other pairs go through Bullet as usual.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    PhysicsWorld* world = PhysicsWorld::Get();
    // The two tests that can skip a pair's contact work need an algorithm to look at, so a new
    // pair first goes through Bullet's callback, which creates it. TouchTrigger needs none and
    // comes before them.
    if (world && dispatcher.needsCollision(a, b) &&
        (world->TouchTrigger(*a, *b) || (pair.m_algorithm && (world->ClearOfGround(*pair.m_algorithm, *a, *b) ||
                                                              world->CompoundsApart(*pair.m_algorithm, *a, *b)))))
        return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

// --- lifetime -----------------------------------------------------------------

PhysicsWorld* PhysicsWorld::Get() { return Instance().get(); }

// Gravity has to be set before the world is made, since the constructor copies it. Call Shutdown
// before another Boot: the outgoing world's destructor clears the transform watcher, which would
// by then belong to the new world.
void PhysicsWorld::Boot() {
    Physics::gravity = Vector3(0, -9.81f, 0);
    Physics::queriesHitTriggers = false;
    Physics::skipSearchesThatFindNothing = true;
    Instance() = std::make_unique<PhysicsWorld>();
}

// The world goes first, so that no sync can ask a collider for its material once the loaded ones
// are cleared.
void PhysicsWorld::Shutdown() {
    Instance().reset();
    PhysicMaterial::ClearLoaded();
}

PhysicsWorld::PhysicsWorld() {
    // Bullet writes through its whole pools of contact manifolds and pair algorithms when it makes them
    // (4096 of each by default, 4.4 MB of RAM before the first step). A race keeps a few hundred pairs in
    // touch; past the pools Bullet takes further ones from the heap, so a big field still works.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 1024;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    configuration_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    // Several contact points per pair from the first touch, so boxes land flat instead of tipping on one corner.
    configuration_->setConvexConvexMultipointIterations();
    configuration_->setPlaneConvexMultipointIterations();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(configuration_.get());
    dispatcher_->setNearCallback(&NearCallback);
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    // The world keeps plain pointers to the dispatcher, broadphase, solver and configuration, so
    // these members have to outlive it.
    world_ = std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), configuration_.get());
    world_->setForceUpdateAllAabbs(false);
    gravity_ = ToBt(Physics::gravity);
    world_->setGravity(gravity_);
    filter_ = std::make_unique<LayerFilter>(*this);
    // With a callback set, the pair cache no longer compares group and mask bits by itself:
    // LayerFilter alone decides which pairs are made.
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    // Both hooks are globals of Bullet, not settings of this world, so they hold for any other
    // Bullet world in the process.
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    // If layers 3 and 5 collide, entry 3 gets bit 5 and, when the loop comes to the pair the other
    // way round, entry 5 gets bit 3.
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            if (ProjectSettings::LayersCollide(a, b)) layerMasks_[static_cast<size_t>(a)] |= 1u << b;
    Transform::SetChangeWatcher(&PhysicsWorld::TransformMoved);
    PhysicsDebugDraw::Install();
}

PhysicsWorld::~PhysicsWorld() {
    PhysicsDebugDraw::Uninstall();
    // The watcher goes before the objects do, so no transform can report a move to a world that is
    // being taken apart.
    Transform::SetChangeWatcher(nullptr);
    for (auto& object : objects_) {
        // Undoes the Watch(true) that CreateSingle gave to objects without a body. Colliders on
        // bodies and carried triggers were not watched and are left alone.
        if (object->kind != PhysicsObject::Kind::Body && !object->body) object->collider->transform()->Watch(false);
        RemoveFromWorld(*object);
    }
    // The components can outlive the world, so their flags and their pointers to its objects are
    // cleared before the objects are freed.
    for (Collider* collider : colliders_) collider->registered_ = collider->queued_ = false;
    for (Rigidbody* body : bodies_) body->object_ = nullptr;
    for (Collider* collider : colliders_) collider->object_ = nullptr;
    objects_.clear();
}

// --- registration --------------------------------------------------------------

void PhysicsWorld::AddBody(Rigidbody* body) {
    // The new object is not in Bullet's world yet. It holds an empty shape until the next Sync,
    // where Reassign finds it outside the world and has RebuildBody give it its colliders, pose
    // and mass.
    auto object = std::make_unique<PhysicsObject>();
    object->kind = PhysicsObject::Kind::Body;
    object->body = body;
    object->empty = std::make_unique<btEmptyShape>();
    // Bullet takes a mass of 0 to mean a static body, hence the small floor. There is no motion
    // state: SyncPoses and WriteBackBodies carry the poses between Bullet and the transforms.
    btRigidBody::btRigidBodyConstructionInfo info(std::max(body->mass, 1e-7f), nullptr, object->empty.get());
    auto rigid = std::make_unique<btRigidBody>(info);
    rigid->setUserPointer(object.get());
    // Gyroscopic terms fight rotations frozen through the inertia; bodies here do without them.
    rigid->setFlags(rigid->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    rigid->setSleepingThresholds(kSleepLinear, kSleepAngular);
    // Bullet's damping stays off because PrepareBodies applies drag itself; with both, bodies
    // would be slowed twice.
    rigid->setDamping(0, 0);
    rigid->setLinearVelocity(ToBt(body->velocity_));
    rigid->setAngularVelocity(ToBt(body->angularVelocity_));
    object->object = std::move(rigid);
    body->object_ = object.get();
    object->order = ++objectsMade_;
    objects_.push_back(std::move(object));
    bodies_.push_back(body);
    // Counts bodies for each GameObject, so that FindOwner can pass over objects without one
    // before it searches their components.
    ++bodyHosts_[body->gameObject()];
    structureDirty_ = true;
}

void PhysicsWorld::RemoveBody(Rigidbody* body) {
    PhysicsObject* object = body->object_;
    if (!object) return;
    // The velocities go back to the component, because the Bullet body is about to be freed and
    // AddBody starts a new one from these fields.
    body->velocity_ = FromBt(object->rigid()->getLinearVelocity());
    body->angularVelocity_ = FromBt(object->rigid()->getAngularVelocity());
    for (Collider* collider : colliders_) {
        if (collider->builtOwner_ != body) continue;
        // A carried trigger has a Bullet object of its own that points to this body, so it is
        // destroyed here. A solid collider shares the body's object and just lets go of it. The
        // next Reassign finds both a new place.
        if (collider->object_ && collider->object_ != object) DestroySingle(collider);
        collider->object_ = nullptr;
        collider->builtOwner_ = nullptr;
    }
    for (WheelCollider* wheel : wheels_)
        if (wheel->builtOwner_ == body) wheel->builtOwner_ = nullptr;
    RemoveFromWorld(*object);
    // The returned pointer is dropped on purpose, which frees the object. It must have left
    // Bullet's world before this, since that world holds a plain pointer to it.
    DetachObject(object);
    body->object_ = nullptr;
    std::erase(bodies_, body);
    if (auto host = bodyHosts_.find(body->gameObject()); host != bodyHosts_.end() && --host->second <= 0)
        bodyHosts_.erase(host);
    structureDirty_ = true;
}

void PhysicsWorld::AddCollider(Collider* collider) {
    // Wheels go into a list of their own and get no Bullet shape here; they feel the ground
    // through rays. They are not marked registered, so NoteChanged and TransformMoved pass them
    // over.
    if (auto* wheel = dynamic_cast<WheelCollider*>(collider)) {
        wheels_.push_back(wheel);
        wheel->builtOwner_ = nullptr;
    } else {
        colliders_.push_back(collider);
        collider->object_ = nullptr;
        collider->builtOwner_ = nullptr;
        collider->registered_ = true;
    }
    structureDirty_ = true;
}

void PhysicsWorld::RemoveCollider(Collider* collider) {
    structureDirty_ = true;
    if (auto* wheel = dynamic_cast<WheelCollider*>(collider)) {
        std::erase(wheels_, wheel);
        // The wheel leaves its body's list at once and not at the next Reassign, since
        // ComputeSprungMasses follows the pointers in that list.
        if (wheel->builtOwner_ && wheel->builtOwner_->object_) std::erase(wheel->builtOwner_->object_->wheels, wheel);
        wheel->builtOwner_ = nullptr;
        wheel->grounded_ = false;
        return;
    }
    std::erase(colliders_, collider);
    std::erase(carried_, collider);
    if (collider->queued_) std::erase(changed_, collider);
    collider->registered_ = collider->queued_ = collider->moved_ = false;
    if (PhysicsObject* object = collider->object_) {
        if (object->kind == PhysicsObject::Kind::Body) {
            // The slot is emptied, not erased, so the other indices still match the children of
            // the compound until the body is rebuilt. With A, B and C on a body, removing B leaves
            // A, null, C, and index 2 still finds C. Code that walks the children has to expect
            // the null.
            std::replace(object->children.begin(), object->children.end(), collider, static_cast<Collider*>(nullptr));
            object->dirty = true;
        } else {
            DestroySingle(collider);
        }
    }
    collider->object_ = nullptr;
    collider->builtOwner_ = nullptr;

    uint64_t sequence = collider->sequence();
    // Ignored pairs are kept by sequence number, so those that name this collider are dropped with
    // it.
    std::erase_if(ignored_, [&](const PairKey& key) { return key.first == sequence || key.second == sequence; });
    contacts_.Forget(collider);
    // Delivers what is waiting now, not after the next step. It comes last, when the lists above
    // no longer hold the collider.
    contacts_.DeliverEvents();
}

// Hands ownership to the caller, and a caller that ignores the result frees the object. Gives null
// if the world does not own it. It neither takes the object out of Bullet's world nor clears
// pointers to it, so callers do both.
std::unique_ptr<PhysicsObject> PhysicsWorld::DetachObject(PhysicsObject* object) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](const auto& owned) { return owned.get() == object; });
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<PhysicsObject> owned = std::move(*it);
    objects_.erase(it);
    return owned;
}

// Walks from the collider's own GameObject up through its parents, so the nearest body wins. A
// Rigidbody that is not registered with the world is passed over and the search goes on above it.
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
        // marks the structure dirty): moving wheels and parts need no search for it otherwise. Static
        // colliders say when they change; those on bodies are looked at every step.
        const uint64_t membership = World::Get().membershipVersion();
        // The version is noted below just when nothing turned out to be dirty. After a Reassign
        // the next Sync therefore checks the owners once more.
        const bool reparented = membership != ownersCheckedAt_;
        for (Collider* collider : changed_)
            if (Outdated(*collider, reparented)) structureDirty_ = true;
        for (size_t i = 0; !structureDirty_ && i < carried_.size(); ++i)
            if (Outdated(*carried_[i], reparented)) structureDirty_ = true;
        if (reparented)
            for (WheelCollider* wheel : wheels_)
                if (wheel->transform()->hasChanged() && FindOwner(wheel) != wheel->builtOwner_) structureDirty_ = true;
        if (!structureDirty_) ownersCheckedAt_ = membership;
    }
    if (structureDirty_) {
        // Cleared before the work, so that a change marked while Reassign runs is kept for the
        // next Sync.
        structureDirty_ = false;
        Reassign();
    }
    SyncPoses();
}

// Compares what the Bullet object was built from with what the collider says now. Owner and scale
// are looked at just when the transform has changed, and the owner just when the hierarchy has
// too, which spares most parts the walk up their parents.
bool PhysicsWorld::Outdated(const Collider& collider, bool reparented) const {
    const Transform* transform = collider.transform();
    return collider.isTrigger_ != collider.builtTrigger_ || collider.gameObject()->layer != collider.builtLayer_ ||
           collider.shapeKey() != collider.builtKey_ ||
           (transform->hasChanged() && ((reparented && FindOwner(&collider) != collider.builtOwner_) ||
                                        !NearlyEqual(transform->lossyScale(), collider.builtScale_)));
}

void PhysicsWorld::NoteChanged(Collider* collider) {
    if (collider->registered_) Queue(collider);
}

// The flag keeps a collider from standing in changed_ twice, however often it reports. SyncPoses
// clears flag and list together; clearing one without the other would lose later changes or queue
// duplicates.
void PhysicsWorld::Queue(Collider* collider) {
    if (collider->queued_) return;
    collider->queued_ = true;
    changed_.push_back(collider);
}

void PhysicsWorld::TransformMoved(Transform* transform) {
    PhysicsWorld* world = Get();
    if (!world) return;
    for (const auto& component : transform->gameObject()->components()) {
        auto* collider = dynamic_cast<Collider*>(component.get());
        // Colliders that are part of a body are left out, since SyncPoses looks at their
        // transforms itself. Carried triggers may pass, but SyncPoses takes those from their own
        // list and not from the queue.
        if (!collider || !collider->registered_ || !collider->object_ ||
            collider->object_->kind == PhysicsObject::Kind::Body)
            continue;
        collider->moved_ = true;
        world->Queue(collider);
    }
}

// Many rays can share one sync: frame, fixed time and hierarchy version must be the same as at the
// last one, and nothing may have moved since. A single difference is enough to sync again.
void PhysicsWorld::SyncForQuery() {
    const uint64_t membership = World::Get().membershipVersion();
    if (!structureDirty_ && querySyncFrame_ == Time::frameCount && querySyncFixedTime_ == Time::fixedTime &&
        querySyncMembership_ == membership && !MovedSinceSync())
        return;
    Sync();
    ++profile_.querySyncs;
    querySyncFrame_ = Time::frameCount;
    querySyncFixedTime_ = Time::fixedTime;
    querySyncMembership_ = membership;
}

bool PhysicsWorld::MovedSinceSync() const {
    // A sync leaves every body's transform and every carried collider's unchanged; a move or a new layer
    // since then (a racer put back on the road, or let through the others) needs a sync before the next ray.
    // Static colliders report their moves and changes themselves.
    if (!changed_.empty()) return true;
    for (const Rigidbody* body : bodies_)
        if (body->transform()->hasChanged()) return true;
    for (const Collider* collider : carried_)
        if (collider->transform()->hasChanged() || collider->gameObject()->layer != collider->builtLayer_ ||
            collider->isTrigger_ != collider->builtTrigger_)
            return true;
    return false;
}

// Brings each collider to the Bullet object it belongs to, in two passes. The first compares
// colliders with what they were built from and marks the bodies that gain or lose one; the second
// gathers each body's children and rebuilds the bodies that need it. Doing the bodies last means
// that several changed colliders cost a body one rebuild.
void PhysicsWorld::Reassign() {
    for (Collider* collider : colliders_) {
        Rigidbody* owner = FindOwner(collider);
        bool trigger = collider->isTrigger_;
        int layer = collider->gameObject()->layer;
        Vector3 scale = collider->transform()->lossyScale();
        Collider::ShapeKey key = collider->shapeKey();
        // A collider without an object does not pass this test even if nothing changed, so one
        // whose shape could not be built is tried again at each Reassign.
        if (collider->object_ && collider->builtOwner_ == owner && collider->builtTrigger_ == trigger &&
            collider->builtLayer_ == layer && collider->builtKey_ == key && NearlyEqual(scale, collider->builtScale_))
            continue;
        // The old place is given up first: a body is marked to be rebuilt without this collider,
        // while an object of its own is destroyed.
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
        // A solid collider under a body becomes a child of that body's compound. Triggers, even
        // carried ones, and colliders without a body get an object of their own.
        if (owner && !trigger) {
            owner->object_->dirty = true;
            collider->object_ = owner->object_;
        } else {
            CreateSingle(collider, owner);
        }
    }
    for (WheelCollider* wheel : wheels_) wheel->builtOwner_ = FindOwner(wheel);
    carried_.clear();
    for (Collider* collider : colliders_)
        if (collider->builtOwner_) carried_.push_back(collider);

    for (Rigidbody* body : bodies_) {
        PhysicsObject& object = *body->object_;
        std::vector<Collider*> children;
        // Children are gathered in the order of colliders_, so an unchanged body gives an equal
        // list and is not rebuilt. The order also settles which child comes first and so gives the
        // body its layer and material.
        for (Collider* collider : colliders_)
            if (collider->object_ == &object) children.push_back(collider);
        object.wheels.clear();
        for (WheelCollider* wheel : wheels_)
            if (wheel->builtOwner_ == body) object.wheels.push_back(wheel);
        if (object.dirty || !object.inWorld || children != object.children ||
            body->isKinematic_ != object.builtKinematic)
            RebuildBody(object, std::move(children));
    }
    // Runs last, because objects made above start with empty ignore lists.
    ApplyIgnores();
}

void PhysicsWorld::CreateSingle(Collider* collider, Rigidbody* carrier) {
    std::unique_ptr<ColliderShape> shape = collider->BuildShape(collider->transform()->lossyScale());
    if (!shape) return;
    auto object = std::make_unique<PhysicsObject>();
    object->kind = collider->isTrigger_ ? PhysicsObject::Kind::Trigger : PhysicsObject::Kind::Static;
    object->collider = collider;
    // Filled for carried triggers alone. The rest of the code tells by this field whether an
    // object moves with a body or stands by itself.
    object->body = collider->isTrigger_ ? carrier : nullptr;
    object->layer = collider->gameObject()->layer;
    auto bullet = std::make_unique<btCollisionObject>();
    bullet->setCollisionShape(shape->shape.get());
    bullet->setUserPointer(object.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    // Triggers still get pairs, but the solver pushes nothing out of them.
    if (collider->isTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    bullet->setCollisionFlags(flags);
    bullet->setWorldTransform(PoseOf(collider->transform()) * shape->offset);
    object->object = std::move(bullet);
    // Bullet points to the shape without owning it, so the record has to keep it as long as the
    // Bullet object lives.
    object->shapes.push_back(std::move(shape));
    collider->object_ = object.get();
    collider->childIndex_ = 0;
    ApplyMaterial(*object);
    AddToWorld(*object);
    object->order = ++objectsMade_;
    // A carried trigger moves with its body and is synced every step; a static collider is told of moves.
    if (object->body)
        carriedTriggers_.push_back(object.get());
    else
        collider->transform()->Watch(true);
    // Synced once as it joins, as long as its transform has moved since the physics last saw it.
    collider->moved_ = collider->transform()->hasChanged();
    // Queued with moved_ false, the first SyncPoses refreshes just the material; with moved_ true
    // it sets the pose and clears the transform's flag as well.
    Queue(collider);
    objects_.push_back(std::move(object));
}

void PhysicsWorld::DestroySingle(Collider* collider) {
    PhysicsObject* object = collider->object_;
    // A collider on a body points to the body's shared object, which must not be destroyed on
    // behalf of one child.
    if (!object || object->kind == PhysicsObject::Kind::Body) return;
    if (object->body)
        std::erase(carriedTriggers_, object);
    else
        collider->transform()->Watch(false);
    RemoveFromWorld(*object);
    DetachObject(object);
    collider->object_ = nullptr;
}

void PhysicsWorld::AddToWorld(PhysicsObject& object) {
    if (object.inWorld) return;
    ++staticVersion_;
    int group = 1 << object.layer;
    // LayerFilter does not use the group and mask stored here, but they stay readable on the
    // broadphase entry. The shift above needs a layer from 0 to 31.
    int mask = static_cast<int>(CollisionMask(object.layer));
    if (object.kind == PhysicsObject::Kind::Body) {
        world_->addRigidBody(object.rigid(), group, mask);
        if (object.body->isKinematic_) object.rigid()->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        world_->addCollisionObject(object.object.get(), group, mask);
        // Static shapes never wake up by themselves; triggers stay awake to keep sensing sleeping bodies.
        object.object->forceActivationState(object.kind == PhysicsObject::Kind::Trigger ? DISABLE_DEACTIVATION
                                                                                        : ISLAND_SLEEPING);
        // Counts objects that no body carries, free triggers included. BalanceStaticTree compares
        // this number with the size of the static tree, so joining and leaving must count by the
        // same test.
        if (!object.body) ++staticsInWorld_;
    }
    object.inWorld = true;
}

void PhysicsWorld::RemoveFromWorld(PhysicsObject& object) {
    if (!object.inWorld) return;
    ++staticVersion_;
    if (object.kind == PhysicsObject::Kind::Body) {
        world_->removeRigidBody(object.rigid());
    } else {
        world_->removeCollisionObject(object.object.get());
        if (!object.body) --staticsInWorld_;
    }
    object.inWorld = false;
}

// Builds a body's compound anew from the given colliders and puts the body back into the world
// with the velocities it had. The order matters: shapes and centre of mass come first, then pose,
// material and mass, which read them, and joining the world last.
void PhysicsWorld::RebuildBody(PhysicsObject& object, std::vector<Collider*> children) {
    Rigidbody& body = *object.body;
    btRigidBody* rigid = object.rigid();
    btVector3 linear = rigid->getLinearVelocity();
    btVector3 angular = rigid->getAngularVelocity();
    // The body leaves the world before its shape is swapped, which also drops its pairs and their
    // contact algorithms; those were made for the old compound.
    RemoveFromWorld(object);

    btTransform inverseBody = PoseOf(body.transform()).inverse();
    std::vector<std::unique_ptr<ColliderShape>> shapes;
    std::vector<btTransform> locals;
    std::vector<Collider*> built;
    for (Collider* collider : children) {
        std::unique_ptr<ColliderShape> shape = collider->BuildShape(collider->transform()->lossyScale());
        if (!shape) continue;
        locals.push_back(inverseBody * PoseOf(collider->transform()) * shape->offset);
        // Colliders without a shape are skipped and take no index, so built, shapes and the
        // compound's children line up. If the second of three has none, the third gets index 1.
        collider->childIndex_ = static_cast<int>(built.size());
        built.push_back(collider);
        shapes.push_back(std::move(shape));
    }

    Vector3 center = body.centerOfMass_;
    if (body.automaticCenterOfMass_) {
        // The centre is the average of the shapes' origins weighted by volume. Volumes 1 and 3 at
        // x = 0 and x = 4 give (0 * 1 + 4 * 3) / 4 = 3. The floor of 1e-6 keeps shapes without
        // volume in the sum, and a body with no shapes gets its own origin.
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
    // Bullet takes a body's origin as its centre of mass, so the children are shifted back by the
    // centre. With the centre at x = 3, a shape at x = 4 sits at x = 1 in the compound.
    // BodyTransform adds the same amount to the pose.
    btTransform shift(btQuaternion::getIdentity(), -ToBt(center));
    for (size_t i = 0; i < shapes.size(); ++i) compound->addChildShape(shift * locals[i], shapes[i]->shape.get());
    rigid->setCollisionShape(built.empty() ? static_cast<btCollisionShape*>(object.empty.get()) : compound.get());
    // The body already points to the new shape, so the old compound can go here, and it goes
    // before the shapes it refers to are replaced.
    object.compound = std::move(compound);
    object.childBoxesValid = false;
    object.shapes = std::move(shapes);
    object.children = std::move(built);
    // Set before BodyTransform is called below, which works out the pose from it.
    object.builtCenterOfMass = center;
    object.layer = object.children.empty() ? body.gameObject()->layer : object.children.front()->gameObject()->layer;

    btTransform pose = BodyTransform(body);
    rigid->setWorldTransform(pose);
    rigid->setInterpolationWorldTransform(pose);
    ApplyMaterial(object);
    // Has to come before AddToWorld, since Bullet looks at the static, kinematic and gravity flags
    // when a body joins.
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

// Gives the pose of the centre of mass, which is what Bullet stores. A transform at height 2 with
// its centre 0.5 above it and no rotation gives 2.5. WriteBackBodies takes the same offset off
// again. It uses the centre the compound was built with, so the two stay in agreement until a
// rebuild.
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
        // Setting a mass of 0 marks the body static in Bullet. The flags are therefore written
        // after it, with kinematic on and static off.
        rigid->setCollisionFlags((flags | btCollisionObject::CF_KINEMATIC_OBJECT) &
                                 ~btCollisionObject::CF_STATIC_OBJECT);
        rigid->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        float mass = std::max(body.mass, 1e-7f);
        // Without colliders there is no shape to take the inertia from. Mass / 6 is that of a
        // solid cube with sides of 1: a mass of 12 gives 2 about each axis.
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
        // An inverse inertia of 0 acts like an endless inertia about that axis. These are the
        // body's own axes, whereas the position factors below work along the axes of the world.
        RigidbodyConstraints c = body.constraints;
        if (HasConstraint(c, RigidbodyConstraints::FreezeRotationX)) inverse.setX(0);
        if (HasConstraint(c, RigidbodyConstraints::FreezeRotationY)) inverse.setY(0);
        if (HasConstraint(c, RigidbodyConstraints::FreezeRotationZ)) inverse.setZ(0);
        rigid->setInvInertiaDiagLocal(inverse);
        rigid->setLinearFactor(btVector3(HasConstraint(c, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                                         HasConstraint(c, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                                         HasConstraint(c, RigidbodyConstraints::FreezePositionZ) ? 0 : 1));
        // A body that was kinematic until now was barred from sleeping; this lets it rest again.
        if (rigid->getActivationState() == DISABLE_DEACTIVATION) rigid->forceActivationState(ACTIVE_TAG);
    }
    int rigidFlags = rigid->getFlags();
    // The flag keeps Bullet from giving the body the world's gravity when it joins. Gravity is set
    // after the mass because Bullet stores it as a force, acceleration times mass.
    if (body.useGravity && !body.isKinematic_) {
        rigid->setFlags(rigidFlags & ~BT_DISABLE_WORLD_GRAVITY);
        rigid->setGravity(gravity_);
    } else {
        rigid->setFlags(rigidFlags | BT_DISABLE_WORLD_GRAVITY);
        rigid->setGravity(btVector3(0, 0, 0));
    }
    // Works out the inertia in world axes from the values just set, so frozen axes count at once
    // and not after the next change of pose.
    rigid->updateInertiaTensor();
    // SyncPoses compares mass, constraints and gravity with these copies to see when to come here
    // again; a changed kinematic setting is found by Reassign.
    object.builtMass = body.mass;
    object.builtConstraints = body.constraints;
    object.builtGravity = body.useGravity;
    object.builtKinematic = body.isKinematic_;
}

// A Bullet object has one friction and one bounciness, so a compound takes them from its first
// child. If there is none, or its slot was emptied by RemoveCollider, the defaults of 0.6 and 0
// apply.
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
    // Setting both poses makes this a jump: a kinematic body gets no speed from it, unlike a move
    // through PrepareBodies. The velocities are left as they were.
    rigid->setInterpolationWorldTransform(pose);
    if (!object.body->isKinematic_) rigid->activate(true);
    if (object.inWorld) world_->updateSingleAabb(rigid);
}

void PhysicsWorld::SyncPoses() {
    for (Rigidbody* body : bodies_) {
        PhysicsObject& object = *body->object_;
        if (!object.inWorld) continue;
        Transform* transform = body->transform();
        if (transform->hasChanged()) {
            TeleportBody(object);
            transform->ClearChanged();
        }
        bool childMoved = false;
        btTransform inverseBody;
        for (size_t i = 0; i < object.children.size(); ++i) {
            Collider* collider = object.children[i];
            // A collider on the body's own transform moves with the body and keeps its place in
            // the compound. Null slots are left by RemoveCollider.
            if (!collider || collider->transform() == transform || !collider->transform()->hasChanged()) continue;
            if (!childMoved) inverseBody = PoseOf(transform).inverse();
            childMoved = true;
            btTransform shift(btQuaternion::getIdentity(), -ToBt(object.builtCenterOfMass));
            MoveCompoundChild(*object.compound, static_cast<int>(i),
                              shift * inverseBody * PoseOf(collider->transform()) * object.shapes[i]->offset);
            collider->transform()->ClearChanged();
        }
        if (childMoved) {
            // MoveCompoundChild leaves the compound's outer box alone, so it is worked out once
            // after the last child has moved. The box in the broadphase is made from it and has to
            // follow.
            object.childBoxesValid = false;
            object.compound->recalculateLocalAabb();
            world_->updateSingleAabb(object.rigid());
        }
        if (object.builtMass != body->mass || object.builtConstraints != body->constraints ||
            object.builtGravity != body->useGravity)
            ApplyMassProperties(object);
        ApplyMaterial(object);
    }
    // Static colliders that changed or moved, and the triggers bodies carry, in the order they were made.
    poseSyncs_.clear();
    profile_.changedColliders += changed_.size();
    for (Collider* collider : changed_) {
        PhysicsObject* object = collider->object_;
        // Carried triggers are left out here and come from their own list below, otherwise one
        // that was queued would be synced twice. A collider whose object is gone or not in the
        // world just has its flags cleared.
        if (object && object->kind != PhysicsObject::Kind::Body && object->inWorld && !object->body)
            poseSyncs_.push_back(PoseSync{object, collider->moved_});
        collider->queued_ = collider->moved_ = false;
    }
    changed_.clear();
    for (PhysicsObject* object : carriedTriggers_)
        if (object->inWorld) poseSyncs_.push_back(PoseSync{object, true});
    // The queue's order depends on who reported first. Sorting by creation number gives the
    // broadphase its updates in the same order each time.
    std::sort(poseSyncs_.begin(), poseSyncs_.end(),
              [](const PoseSync& a, const PoseSync& b) { return a.object->order < b.object->order; });
    for (const PoseSync& sync : poseSyncs_) {
        PhysicsObject& object = *sync.object;
        Transform* transform = object.collider->transform();
        // An entry that was queued without a move gets just its material refreshed.
        if (sync.moved) {
            if (!object.body) ++staticVersion_;
            object.object->setWorldTransform(PoseOf(transform) * object.shapes.front()->offset);
            world_->updateSingleAabb(object.object.get());
            transform->ClearChanged();
        }
        ApplyMaterial(object);
    }
    poseSyncs_.clear();
}

void PhysicsWorld::MoveCompoundChild(btCompoundShape& compound, int index, const btTransform& pose) {
    // Bullet's own update also counts a new revision of the compound, on which every pair algorithm
    // holding the compound throws its child algorithms and their contacts away and starts over: a part
    // moving every step (a bike's leaning frame) would lose its contacts every step. The children's
    // shapes stay the same, so their algorithms and contacts stay valid.
    btCompoundShapeChild& child = compound.getChildList()[index];
    child.m_transform = pose;
    // The compound keeps a tree of its children's boxes, so the moved child's box, in the
    // compound's own space, has to be replaced there too. A stale one would make Bullet miss the
    // part at its new place.
    if (btDbvt* tree = compound.getDynamicAabbTree(); tree && child.m_node) {
        btVector3 low, high;
        child.m_childShape->getAabb(pose, low, high);
        btDbvtVolume bounds = btDbvtVolume::FromMM(low, high);
        tree->update(child.m_node, bounds);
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
        // Pairs with a side that is not built yet stay in ignored_ and are applied by a later
        // Reassign. Two colliders of one body share an object and cannot meet.
        if (!a || !b || !a->object_ || !b->object_ || a->object_ == b->object_) continue;
        // Bullet keeps this list by whole object: if one side is a collider on a body, the entry
        // covers the entire body.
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
    // Syncs first so that both colliders have their current objects. The pair is already noted
    // above, so it holds even if one of them has no object yet.
    Sync();
    if (!a->object_ || !b->object_ || a->object_ == b->object_) return;
    btCollisionObject* objectA = a->object_->object.get();
    btCollisionObject* objectB = b->object_->object.get();
    objectA->setIgnoreCollisionCheck(objectB, ignore);
    objectB->setIgnoreCollisionCheck(objectA, ignore);
    // The filter is asked when a pair is made, so a pair already in the cache has to be taken out
    // by hand, together with its contacts.
    if (ignore && objectA->getBroadphaseHandle() && objectB->getBroadphaseHandle())
        world_->getPairCache()->removeOverlappingPair(objectA->getBroadphaseHandle(), objectB->getBroadphaseHandle(),
                                                      dispatcher_.get());
}

bool PhysicsWorld::IgnoresCollision(const Collider* a, const Collider* b) const {
    return a && b && ignored_.count(KeyOf(a, b)) > 0;
}

// Turns the child index of a contact or ray hit into its collider. Objects with one collider
// ignore the index; on a body an index out of range, such as -1, gives the first child. The result
// can be null for a body without children or for a slot emptied by RemoveCollider.
Collider* PhysicsWorld::ColliderAt(const PhysicsObject& object, int index) {
    if (object.kind != PhysicsObject::Kind::Body) return object.collider;
    if (object.children.empty()) return nullptr;
    if (index >= 0 && static_cast<size_t>(index) < object.children.size())
        return object.children[static_cast<size_t>(index)];
    return object.children.front();
}

// --- the step --------------------------------------------------------------------

namespace {

// Takes away the part of the spin about each frozen body axis, then limits what is left. With Y
// frozen on an unrotated body, (1, 2, 3) becomes (1, 0, 3). With a limit of 7, a speed of 14 is
// halved and keeps its direction; a negative limit counts as 0.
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

// Shares the body's mass among its wheels. With two wheels 1 ahead of the centre of mass and two
// wheels 2 behind it, evenly placed left and right, a mass of 1200 gives about 400 to each front
// wheel and 200 to each rear one.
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
        // Mount has to come before mountPoint_ is read, so that the point belongs to this step.
        wheel->Mount(stepCount_);
        btVector3 local = inverse * ToBt(wheel->mountPoint_);
        rows[i] = btVector3(1, local.x(), local.z());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) normal[r][c] += rows[i][r] * rows[i][c];
    }
    btScalar trace = normal[0][0] + normal[1][1] + normal[2][2];
    // Wheels in one line, such as a bike's two, leave the matrix without an inverse. A small
    // amount on the diagonal, scaled to the matrix, keeps it solvable and hardly changes the
    // answer.
    for (int d = 0; d < 3; ++d) normal[d][d] += 1e-4f * (trace + 1);
    btVector3 y = normal.inverse() * btVector3(mass, 0, 0);
    std::vector<float>& weights = sprungWeights_;
    weights.resize(count);
    float total = 0;
    for (size_t i = 0; i < count; ++i) {
        // A wheel cannot pull the body down, so negative shares become 0. The loop below scales
        // the rest so that they add up to the mass again; if nothing is left, the mass is split
        // evenly.
        weights[i] = std::max(0.0f, static_cast<float>(rows[i].dot(y)));
        total += weights[i];
    }
    for (size_t i = 0; i < count; ++i)
        object.wheels[i]->sprungMass_ = total > 0 ? weights[i] * mass / total : mass / static_cast<float>(count);
}

void PhysicsWorld::SimulateWheels(float dt) {
    // A vehicle's wheels cast their suspension rays together: one broadphase search for all of them.
    for (size_t first = 0; first < wheels_.size();) {
        // A group is a run of neighbours in wheels_ with the same body and layer. Wheels of one
        // body that are not next to each other form several groups, which costs more searches but
        // gives the same hits.
        const PhysicsObject* body = wheels_[first]->GroundedBody();
        const int layer = wheels_[first]->gameObject()->layer;
        size_t end = first + 1;
        while (end < wheels_.size() && wheels_[end]->GroundedBody() == body &&
               wheels_[end]->gameObject()->layer == layer)
            ++end;
        wheelRays_.clear();
        // Filled with empty results, so wheels without a body cast no ray and still get their
        // Simulate call.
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

void PhysicsWorld::PrepareBodies(float dt) {
    btVector3 gravity = ToBt(Physics::gravity);
    // Gravity is stored on each body, so a new value has to be handed to them one by one. gravity_
    // is updated first because ApplyMassProperties reads it.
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
            // If just one half of the move was asked for, the other comes from the transform. The
            // position gets the centre of mass added, as in BodyTransform.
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
        // Dividing slows the body without ever turning it round, however large the drag. With a
        // drag of 2 and a dt of 0.02, a speed of 10 becomes 10 / 1.04, about 9.62.
        if (body->drag > 0) linear /= 1 + body->drag * dt;
        if (body->angularDrag > 0) angular /= 1 + body->angularDrag * dt;
        rigid->setLinearVelocity(ToBt(linear));
        rigid->setAngularVelocity(ToBt(ConstrainedSpin(*body, *rigid, angular)));
        // Done after the body has its pose for this step and before SimulateWheels runs. Sleeping
        // bodies are skipped above and keep the shares they had.
        ComputeSprungMasses(object);
    }
}

void PhysicsWorld::WriteBackBodies() {
    for (Rigidbody* body : bodies_) {
        PhysicsObject& object = *body->object_;
        btRigidBody* rigid = object.rigid();
        if (!object.inWorld) continue;
        bool simulated = !body->isKinematic_ && rigid->isActive();
        // Contacts in the solver may have brought back spin that PrepareBodies took out, so the
        // limits are applied again before the next step.
        if (simulated)
            rigid->setAngularVelocity(ToBt(ConstrainedSpin(*body, *rigid, FromBt(rigid->getAngularVelocity()))));
        if (simulated || object.movePosition || object.moveRotation) {
            const btTransform& pose = rigid->getWorldTransform();
            Quaternion rotation = FromBt(pose.getRotation());
            body->transform()->SetPositionAndRotation(FromBt(pose.getOrigin()) - rotation * object.builtCenterOfMass,
                                                      rotation);
            // Writing the pose marks the transforms as changed. Without clearing them, the next
            // Sync would take the body's own motion for a teleport and its colliders for moved
            // parts.
            body->transform()->ClearChanged();
            for (Collider* collider : object.children)
                if (collider) collider->transform()->ClearChanged();
        }
        // A requested move holds for one step; a body still outside the world keeps its request
        // until it has joined.
        object.movePosition = object.moveRotation = false;
    }
    world_->updateAabbs();
}

void PhysicsWorld::Step(float dt) {
    StepTimer timer;
    Sync();
    timer.Lap(profile_.sync);
    PrepareBodies(dt);
    SimulateWheels(dt);
    timer.Lap(profile_.wheelRays);
    Solve(dt);
    timer.Lap(profile_.solver);
    ++stepCount_;
    contacts_.Collect(*dispatcher_, stepCount_);
    timer.Lap(profile_.contacts);
    contacts_.DeliverEvents();
    timer.Lap(profile_.events);
    ++profile_.steps;
}

void PhysicsWorld::Solve(float dt) {
    // Keeps the velocities and centres from just before the solver, since the solver overwrites
    // them with the outcome of the contacts.
    for (Rigidbody* body : bodies_) {
        PhysicsObject& object = *body->object_;
        const btRigidBody* rigid = object.rigid();
        object.preLinear = FromBt(rigid->getLinearVelocity());
        object.preAngular = FromBt(rigid->getAngularVelocity());
        object.preCenter = FromBt(rigid->getCenterOfMassPosition());
    }
    // One step of exactly dt: no accumulator inside Bullet, so runs repeat exactly.
    world_->stepSimulation(dt, 0, dt);
    BalanceStaticTree();
    WriteBackBodies();
}

void PhysicsWorld::BalanceStaticTree() {
    // Bullet files colliders into its static tree one at a time as they settle, each beside the one
    // nearest it: a track's barriers filed in order along the road make a tree about as deep as they
    // are many, which every moving body's box then walks down each step. Once a batch has settled in,
    // the tree is built again from the top, halving the space at each level.
    // Only static colliders count: bodies asleep sit in the tree too, but come and go.
    auto& broadphase = static_cast<btDbvtBroadphase&>(*broadphase_);
    // Bullet's broadphase keeps two trees: set 0 for objects that moved lately and set 1 for those
    // that have stayed put.
    btDbvt& tree = broadphase.m_sets[1];
    // After most of a scene has been unloaded, the old count would hide the next batch, so the
    // mark drops to the present number.
    if (staticsInWorld_ < balancedStatics_ / 2) balancedStatics_ = staticsInWorld_;
    // From an empty start it takes more than 256 new colliders; after balancing 2000, more than
    // 500 further ones. Growing the batch with the tree keeps full rebuilds rare.
    if (staticsInWorld_ <= balancedStatics_ + std::max(kStaticBatch, balancedStatics_ / 4)) return;
    if (tree.m_leaves < staticsInWorld_) return;  // not all settled in yet
    tree.optimizeTopDown();
    broadphase.m_fixedleft = 0;  // nothing left for Bullet's own gradual reshaping to do
    balancedStatics_ = staticsInWorld_;
}
