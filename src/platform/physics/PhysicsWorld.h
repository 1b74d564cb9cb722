#pragma once

// The Bullet side of the physics. Only the physics sources include this
// header (it pulls in Bullet); everything above them sees the components.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/physics/Collision.h"
#include "platform/physics/ContactTracker.h"
#include "platform/physics/NearbyStatics.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsRayFilter.h"
#include "platform/physics/RigidbodyConstraints.h"
#include "platform/scene/Ref.h"

class Behaviour;
class GameObject;
class Collider;
class Rigidbody;
class WheelCollider;
class Transform;
class PhysicMaterial;
struct RaycastHit;

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.x(), q.y(), q.z(), q.w()); }
// The same pose to the bit: what a cache kept against a pose that may have moved compares with.
inline bool SamePose(const btTransform& a, const btTransform& b) {
    for (int row = 0; row < 3; ++row)
        if (std::memcmp(a.getBasis()[row].m_floats, b.getBasis()[row].m_floats, 3 * sizeof(btScalar)) != 0)
            return false;
    return std::memcmp(a.getOrigin().m_floats, b.getOrigin().m_floats, 3 * sizeof(btScalar)) == 0;
}

// One collider's shape as built for Bullet, with the data Bullet only points at.
struct ColliderShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btStridingMeshInterface> mesh;
    std::vector<std::unique_ptr<btCollisionShape>> parts;  // a compound's children
    std::vector<btScalar> vertexData;
    std::vector<int> indexData;
    std::vector<float> heightData;
    btTransform offset = btTransform::getIdentity();  // the shape's pose in its object's (unscaled) frame
    float volume = 0;
};

// One Bullet collision object and what it stands for: a rigid body with
// its colliders as one compound, a static collider, or a trigger.
struct PhysicsObject {
    enum class Kind { Body, Static, Trigger };
    Kind kind = Kind::Static;
    Rigidbody* body = nullptr;        // Body: its rigid body; Trigger: the body carrying it, if any
    Collider* collider = nullptr;     // Static and Trigger: the one collider
    std::vector<Collider*> children;  // Body: the compound's colliders by child index
    std::vector<WheelCollider*> wheels;
    std::vector<std::unique_ptr<ColliderShape>> shapes;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::unique_ptr<btCollisionObject> object;
    int layer = 0;
    bool inWorld = false;
    bool dirty = true;
    uint64_t order = 0;  // when it was made: pose syncs go in this order, as Bullet's results depend on it

    // What the body's mass properties were last built from.
    float builtMass = -1;
    RigidbodyConstraints builtConstraints = RigidbodyConstraints::None;
    bool builtGravity = true;
    bool builtKinematic = false;
    Vector3 builtCenterOfMass;

    // Pending MovePosition / MoveRotation.
    bool movePosition = false, moveRotation = false;
    Vector3 targetPosition;
    Quaternion targetRotation;

    // Velocities as the step began, for the speed at which contacts met.
    Vector3 preLinear, preAngular, preCenter;

    // A compound of a few children: their world boxes for rays, as of the object's pose `childBoxesFor`
    // (valid until the object or a child moves).
    struct ChildBox {
        btVector3 low, high;
    };
    std::vector<ChildBox> childBoxes;
    btTransform childBoxesFor = btTransform::getIdentity();
    bool childBoxesValid = false;

    // A static compound (a barrier run): its tree's boxes and its children's boxes posed in the world, in
    // the tree's order, each node with the index past its subtree; as of the pose `worldTreeFor` and the
    // compound's revision `worldTreeRevision`.
    struct WorldNode {
        btVector3 low, high;            // the node's box
        btVector3 childLow, childHigh;  // a leaf's child's own box
        int child = -1;                 // a leaf's child index; -1 for a branch
        uint32_t after = 0;
    };
    std::vector<WorldNode> worldTree;
    btTransform worldTreeFor = btTransform::getIdentity();
    int worldTreeRevision = -1;

    // Body: what lies near its own short rays.
    std::unique_ptr<NearbyStatics> nearby;
    // Static mesh: its heights, for rays that pass above it.
    std::unique_ptr<MeshHeights> heights;
    // Static mesh or terrain: its box in the world and its heights brought up to date for the pose
    // `groundBoxFor`, for the bodies' pairs with it.
    btVector3 groundLow, groundHigh;
    btTransform groundBoxFor = btTransform::getIdentity();
    bool groundBoxValid = false;

    btRigidBody* rigid() const { return static_cast<btRigidBody*>(object.get()); }
    bool movable() const { return kind == Kind::Body || body != nullptr; }
};

inline PhysicsObject* ObjectOf(const btCollisionObject* object) {
    return object ? static_cast<PhysicsObject*>(object->getUserPointer()) : nullptr;
}

// What a ray of the physics world met first.
struct PhysicsRayHit {
    const PhysicsObject* object = nullptr;
    Collider* collider = nullptr;
    Vector3 point, normal;
    float distance = 0;
    int triangleIndex = -1;
};

// The physics of the running game: Bullet's world, every registered body
// and collider, the trigger and contact bookkeeping and the queries. There
// is one between the engine's boot and its shutdown.
class PhysicsWorld {
public:
    static PhysicsWorld* Get();
    static void Boot();
    static void Shutdown();

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void AddBody(Rigidbody* body);
    void RemoveBody(Rigidbody* body);
    void AddCollider(Collider* collider);
    void RemoveCollider(Collider* collider);
    // Something about bodies or colliders changed that needs a rebuild.
    void MarkDirty() { structureDirty_ = true; }
    bool dirty() const { return structureDirty_; }
    // A collider's settings changed: the next sync looks at it.
    void NoteChanged(Collider* collider);

    // Brings Bullet up to date with the scene: new and gone colliders,
    // moved transforms, changed settings. Runs before every step and query.
    void Sync();
    // Sync for ray casts: at most once per frame and fixed step, as long as
    // no collider came or went. A frame's many sensor rays would otherwise
    // each walk every collider of the track.
    void SyncForQuery();
    // One fixed step, then the trigger and collision callbacks.
    void Step(float dt);
    // Where the steps so far spent their time.
    const PhysicsStepProfile& profile() const { return profile_; }
    void ResetProfile() { profile_ = PhysicsStepProfile{}; }

    using RayFilter = PhysicsRayFilter;
    using RayResult = PhysicsRayHit;
    bool RayClosest(const Vector3& from, const Vector3& to, const RayFilter& filter, RayResult& result);
    struct RaySegment {
        Vector3 from, to;
    };
    // The nearest hit of each ray, as RayClosest finds it (no collider: no hit). The rays share one
    // search of the broadphase for what lies near them: a fan of short rays costs little more than one.
    void RayClosestEach(std::span<const RaySegment> rays, const RayFilter& filter, std::span<RayResult> results);
    // The Bullet object of a registered body, for RayFilter::ignore.
    const btCollisionObject* BodyObject(const Rigidbody* body) const;
    std::vector<RayResult> RayAll(const Vector3& from, const Vector3& to, const RayFilter& filter);
    // The first of RayAll's hits whose collider is not `skip` or under it, without testing what lies
    // beyond it. With `movingOnly`, a first hit on something that never moves counts as none.
    bool RayFirstOutside(const Vector3& from, const Vector3& to, const RayFilter& filter, const Transform* skip,
                         RayResult& result, bool movingOnly = false);
    static void FillHit(const RayResult& result, RaycastHit& hit);

    void SetIgnoreCollision(Collider* a, Collider* b, bool ignore);
    bool IgnoresCollision(const Collider* a, const Collider* b) const;

    // Layers a layer's objects touch, as a bit mask.
    uint32_t CollisionMask(int layer) const { return layerMasks_[static_cast<size_t>(layer & 31)]; }
    const btVector3& gravity() const { return gravity_; }

    // Body state for the components.
    void ApplyMassProperties(PhysicsObject& object);
    void TeleportBody(PhysicsObject& object);
    btTransform BodyTransform(const Rigidbody& body) const;
    // The collider of a Bullet object that a contact or ray hit names by child index.
    static Collider* ColliderAt(const PhysicsObject& object, int index);
    // Moves a compound's child as btCompoundShape::updateChildTransform does (its box in the compound's
    // tree too; the compound's own box is left to the caller), but keeps the compound's revision.
    static void MoveCompoundChild(btCompoundShape& compound, int index, const btTransform& pose);
    // A broadphase pair of a box trigger and boxes, measured for the contact tracker instead of by
    // Bullet's narrowphase; false for pairs Bullet must handle.
    bool TouchTrigger(const btCollisionObject& a, const btCollisionObject& b);
    // Whether a body's pair with a static mesh or terrain can skip Bullet's search this step: the body's
    // shapes are so far above the ground beneath them that the search would find nothing and change nothing.
    bool ClearOfGround(btCollisionAlgorithm& algorithm, const btCollisionObject& a, const btCollisionObject& b);
    // Whether a pair of compounds (a body and a barrier run, two bodies) can skip Bullet's search this step:
    // none of their children's boxes meet, and none of their children have an algorithm to keep or drop.
    bool CompoundsApart(btCollisionAlgorithm& algorithm, const btCollisionObject& a, const btCollisionObject& b);

private:
    void Reassign();
    void RebuildBody(PhysicsObject& object, std::vector<Collider*> children);
    void CreateSingle(Collider* collider, Rigidbody* carrier);
    void DestroySingle(Collider* collider);
    void AddToWorld(PhysicsObject& object);
    void RemoveFromWorld(PhysicsObject& object);
    void ApplyMaterial(PhysicsObject& object);
    void ApplyIgnores();
    void SyncPoses();
    // Whether anything a ray could meet may have moved or changed since the last sync.
    bool MovedSinceSync() const;
    void Queue(Collider* collider);
    // Whether a collider is no longer what it was built as (or where it belongs).
    bool Outdated(const Collider& collider, bool reparented) const;
    static void TransformMoved(Transform* transform);
    // The step's phases, in order.
    void PrepareBodies(float dt);
    void ComputeSprungMasses(PhysicsObject& object);
    void SimulateWheels(float dt);
    void Solve(float dt);
    void BalanceStaticTree();
    void WriteBackBodies();
    // A ray against a compound's children, reported with each child's index; with a cached piece, only
    // against the children listed for it.
    void RayCompound(const btCollisionObject& object, const btCompoundShape& compound, const btVector3& start,
                     const btVector3& end, btCollisionWorld::RayResultCallback& callback,
                     const NearbyStatics* nearby = nullptr, const NearbyStatics::Piece* piece = nullptr);
    // The static colliders near a batch of short rays cast by a body, brought up to date; null when the
    // batch does not qualify (long rays, no body, a static tree Bullet is still reshaping).
    NearbyStatics* NearbyFor(std::span<const RaySegment> rays, const RayFilter& filter, const btVector3& low,
                             const btVector3& high);
    bool Resolve(const Vector3& from, const Vector3& to, const btCollisionObject* hitObject, btScalar fraction,
                 const btVector3& normal, int part, int index, RayResult& result) const;
    Rigidbody* FindOwner(const Collider* collider) const;
    std::unique_ptr<PhysicsObject> DetachObject(PhysicsObject* object);

    using PairKey = ContactTracker::PairKey;
    static PairKey KeyOf(const Collider* a, const Collider* b) { return ContactTracker::KeyOf(a, b); }

    std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    btVector3 gravity_;

    std::vector<Rigidbody*> bodies_;
    // Objects carrying a registered body, with how many: owners are looked up often, components rarely match.
    std::unordered_map<const GameObject*, int> bodyHosts_;
    std::vector<Collider*> colliders_;
    // Colliders whose settings changed or whose static pose moved since the last sync; colliders on
    // bodies, which move every step and whose layer may change; triggers carried by bodies.
    std::vector<Collider*> changed_;
    std::vector<Collider*> carried_;
    std::vector<PhysicsObject*> carriedTriggers_;
    struct PoseSync {
        PhysicsObject* object;
        bool moved;
    };
    std::vector<PoseSync> poseSyncs_;  // SyncPoses' scratch list
    uint64_t objectsMade_ = 0;
    int staticsInWorld_ = 0;   // static colliders and triggers no body carries
    int balancedStatics_ = 0;  // how many there were when the static tree was last built from the top
    std::vector<WheelCollider*> wheels_;
    std::vector<std::unique_ptr<PhysicsObject>> objects_;
    bool structureDirty_ = true;
    uint64_t ownersCheckedAt_ = 0;  // the world's membership version when bodies were last matched up
    int querySyncFrame_ = -1;
    double querySyncFixedTime_ = -1;  // as Time keeps it: a float copy never equals it again
    uint64_t querySyncMembership_ = 0;

    std::array<uint32_t, 32> layerMasks_{};
    std::set<PairKey> ignored_;
    ContactTracker contacts_;
    uint64_t stepCount_ = 0;
    PhysicsStepProfile profile_;

    // RayClosestEach's scratch list: what lies near the rays, with its cached piece if it has one.
    struct RayCandidate {
        const btBroadphaseProxy* proxy;
        const NearbyStatics::Piece* piece;
    };
    std::vector<RayCandidate> nearRay_;
    // Counts every change to what the broadphase's static tree may hold: objects coming, going or moved.
    uint64_t staticVersion_ = 0;
    // RayFirstOutside's scratch lists: what the broadphase's walk along the ray visits, in its order, and
    // the same by where each one's box begins on the ray.
    std::vector<const btCollisionObject*> alongRay_;
    std::vector<std::pair<btScalar, uint32_t>> alongRayByEntry_;
    btAlignedObjectArray<const btDbvtNode*> treeStack_;  // RayCompound's
    std::vector<RaySegment> wheelRays_;                  // SimulateWheels' scratch lists
    std::vector<RayResult> wheelGround_;
    std::vector<btVector3> sprungRows_;  // ComputeSprungMasses'
    std::vector<float> sprungWeights_;
    btManifoldArray manifolds_;                 // ClearOfGround's and CompoundsApart's
    std::vector<const btDbvtNode*> nodeStack_;  // CompoundsApart's

    friend class WheelCollider;
    friend class PhysicsDebugDraw;
};
