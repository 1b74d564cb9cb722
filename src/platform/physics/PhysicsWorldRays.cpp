#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/Collider.h"
#include "platform/physics/NearbyStatics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Transform.h"

// The world's ray queries: single rays through Bullet's own search, and batches of short rays through
// the cache of the static colliders near them (NearbyStatics), which finds exactly what Bullet would.

bool AcceptedByRay(const btBroadphaseProxy* proxy, const PhysicsRayFilter& filter) {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object == filter.ignore) return false;
    const PhysicsObject* found = ObjectOf(object);
    if (!found) return false;
    if (found->kind == PhysicsObject::Kind::Trigger && !filter.hitTriggers) return false;
    if (filter.targets != RayTargets::All && found->movable() != (filter.targets == RayTargets::Bodies)) return false;
    if (found->kind == PhysicsObject::Kind::Body && found->children.empty()) return false;
    return ((static_cast<uint32_t>(filter.layerMask) >> found->layer) & 1u) != 0;
}

namespace {

// Up to this many bodies, a batch of rays at bodies only checks each body's box in turn.
constexpr size_t kFewBodies = 32;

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

// A car's body meets several rays a step (the other racers' sensors) while it stands still between
// steps: its children's world boxes are worked out once, by the same sums as each ray's.
const std::vector<PhysicsObject::ChildBox>& ChildBoxesOf(PhysicsObject& owner, const btCollisionObject& object,
                                                         const btCompoundShape& compound) {
    const btTransform& at = object.getWorldTransform();
    if (owner.childBoxesValid && SamePose(owner.childBoxesFor, at)) return owner.childBoxes;
    owner.childBoxes.resize(static_cast<size_t>(compound.getNumChildShapes()));
    for (int child = 0; child < compound.getNumChildShapes(); ++child) {
        PhysicsObject::ChildBox& box = owner.childBoxes[static_cast<size_t>(child)];
        compound.getChildShape(child)->getAabb(at * compound.getChildTransform(child), box.low, box.high);
    }
    owner.childBoxesFor = at;
    owner.childBoxesValid = true;
    return owner.childBoxes;
}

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

}  // namespace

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
        PhysicsObject* owner = ObjectOf(&object);
        const auto* boxes = owner ? &ChildBoxesOf(*owner, object, compound) : nullptr;
        for (int child = 0; child < compound.getNumChildShapes(); ++child) {
            btVector3 low, high, faceNormal;
            if (boxes) {
                low = (*boxes)[static_cast<size_t>(child)].low;
                high = (*boxes)[static_cast<size_t>(child)].high;
            } else {
                compound.getChildShape(child)->getAabb(object.getWorldTransform() * compound.getChildTransform(child),
                                                       low, high);
            }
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
    for (int axis = 0; axis < 3; ++axis) inverse[axis] = direction[axis] == 0 ? BT_LARGE_FLOAT : 1 / direction[axis];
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

NearbyStatics* PhysicsWorld::NearbyFor(std::span<const RaySegment> rays, const RayFilter& filter, const btVector3& low,
                                       const btVector3& high) {
    PhysicsObject* owner = ObjectOf(filter.ignore);
    if (!owner || owner->kind != PhysicsObject::Kind::Body || filter.targets == RayTargets::Bodies) return nullptr;
    // Bullet reshapes its static tree for a while after anything joins it.
    auto& broadphase = static_cast<btDbvtBroadphase&>(*broadphase_);
    if (broadphase.m_fixedleft != 0) return nullptr;
    const btVector3 span = high - low;
    if (span.x() > NearbyStatics::kSpan || span.y() > NearbyStatics::kSpan || span.z() > NearbyStatics::kSpan)
        return nullptr;
    for (const RaySegment& ray : rays)
        if ((ToBt(ray.to) - ToBt(ray.from)).length2() >= kShortRay * kShortRay) return nullptr;

    if (!owner->nearby) owner->nearby = std::make_unique<NearbyStatics>();
    NearbyStatics& nearby = *owner->nearby;
    const btDbvt& tree = broadphase.m_sets[1];
    if (!nearby.Holds(tree, staticVersion_, filter, low, high)) {
        const btVector3 margin(NearbyStatics::kMargin, NearbyStatics::kMargin, NearbyStatics::kMargin);
        nearby.low = low - margin;
        nearby.high = high + margin;
        // Stretched the way the body is going: a car at racing speed otherwise leaves its region every few steps.
        const btVector3 ahead = owner->rigid()->getLinearVelocity() * NearbyStatics::kLookAhead;
        nearby.low.setMin(nearby.low + ahead);
        nearby.high.setMax(nearby.high + ahead);
        nearby.Build(tree, staticVersion_, filter, treeStack_);
    }
    return &nearby;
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
        // As the broadphase's search would list them: its moving set, then its static tree, whose part
        // near the rays is cached.
        const auto& broadphase = static_cast<const btDbvtBroadphase&>(*broadphase_);
        const btDbvtVolume bounds = btDbvtVolume::FromMM(low, high);
        Gather gather(filter, nearRay_);
        GatherMoving moving(gather);
        broadphase.m_sets[0].collideTV(broadphase.m_sets[0].m_root, bounds, moving);
        for (const NearbyStatics::Piece& piece : nearby->pieces)
            if (Intersect(static_cast<const btDbvtProxy*>(piece.proxy)->leaf->volume, bounds))
                nearRay_.push_back(RayCandidate{piece.proxy, &piece});
    } else if (filter.targets == RayTargets::Bodies && !filter.hitTriggers && bodies_.size() > kFewBodies) {
        // Many bodies: the broadphase's trees find those near the rays, listed then in the order the
        // loop below would list them (the bodies' own, which is the order they were made in).
        struct GatherBodies final : btBroadphaseAabbCallback {
            const RayFilter& filter;
            const btVector3 &low, &high;
            std::vector<RayCandidate>& found;
            GatherBodies(const RayFilter& f, const btVector3& l, const btVector3& h, std::vector<RayCandidate>& out)
                : filter(f), low(l), high(h), found(out) {}
            bool process(const btBroadphaseProxy* proxy) override {
                if (TestAabbAgainstAabb2(low, high, proxy->m_aabbMin, proxy->m_aabbMax) && AcceptedByRay(proxy, filter))
                    found.push_back(RayCandidate{proxy, nullptr});
                return true;
            }
        } gather(filter, low, high, nearRay_);
        broadphase_->aabbTest(low, high, gather);
        std::sort(nearRay_.begin(), nearRay_.end(), [](const RayCandidate& a, const RayCandidate& b) {
            return ObjectOf(static_cast<const btCollisionObject*>(a.proxy->m_clientObject))->order <
                   ObjectOf(static_cast<const btCollisionObject*>(b.proxy->m_clientObject))->order;
        });
    } else if (filter.targets == RayTargets::Bodies && !filter.hitTriggers) {
        // A few bodies among hundreds of track pieces: their boxes are quicker to check one by one.
        for (Rigidbody* body : bodies_) {
            const PhysicsObject* object = body->object_;
            const btBroadphaseProxy* proxy =
                object && object->inWorld ? object->object->getBroadphaseHandle() : nullptr;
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
            // that starts well inside the box enters it at once, which is what the test would find: worth
            // asking first where rays often start inside boxes (wheels on the road), but not among bodies.
            if (filter.targets == RayTargets::Bodies || !StartsWellInside(start, proxy->m_aabbMin, proxy->m_aabbMax)) {
                btScalar along = 1;
                btVector3 faceNormal;
                if (!btRayAabb(start, end, proxy->m_aabbMin, proxy->m_aabbMax, along, faceNormal)) return;
                if (along > callback.m_closestHitFraction) return;
            }
            auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const btCollisionShape* shape = object->getCollisionShape();
            if (shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE && !candidate.piece) {
                // A static mesh the ray passes above, all the way to its nearest hit so far, cannot be met.
                PhysicsObject* owner = ObjectOf(object);
                if (owner && owner->kind == PhysicsObject::Kind::Static) {
                    if (!owner->heights) owner->heights = std::make_unique<MeshHeights>();
                    owner->heights->Update(*object, *static_cast<const btBvhTriangleMeshShape*>(shape));
                    if (owner->heights->Above(start, end, callback.m_closestHitFraction)) return;
                }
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
            if (nearby->AboveGround(*candidate.piece, start, end, reach)) continue;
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

namespace {

// The nearest hit of one object at a time whose collider lies outside `skip`, as the first such of
// the hits AllRays collects: strictly nearer only, so that at equal distances the one reported first wins.
class NearestOutside final : public btCollisionWorld::RayResultCallback {
public:
    NearestOutside(const PhysicsWorld::RayFilter& filter, const Transform* skip) : filter_(filter), skip_(skip) {
        m_flags = kRayFlags;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return AcceptedByRay(proxy, filter_); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        if (!(result.m_hitFraction < m_closestHitFraction)) return m_closestHitFraction;
        const RayHitRecord record = RecordOf(result, normalInWorldSpace);
        const PhysicsObject* object = ObjectOf(record.object);
        const Collider* collider =
            object ? PhysicsWorld::ColliderAt(*object, record.part == -1 ? record.index : -1) : nullptr;
        if (!collider || collider->transform()->IsChildOf(skip_)) return m_closestHitFraction;
        hit = record;
        taken = true;
        m_closestHitFraction = record.fraction;
        m_collisionObject = record.object;
        return m_closestHitFraction;
    }
    RayHitRecord hit;
    bool taken = false;

private:
    const PhysicsWorld::RayFilter& filter_;
    const Transform* skip_;
};

// Bullet's hits lie in the shape's own box but for rounding and the convex cast's tolerance of a
// millimetre: an object whose box the ray enters further than this beyond the nearest hit so far
// has nothing nearer to give.
constexpr btScalar kBeyondBox = 0.05f;

}  // namespace

bool PhysicsWorld::RayFirstOutside(const Vector3& from, const Vector3& to, const RayFilter& filter,
                                   const Transform* skip, RayResult& result, bool movingOnly) {
    const btVector3 start = ToBt(from), end = ToBt(to);
    // What the broadphase's walk along the ray visits, in its order, as world_->rayTest would see it.
    // An object whose every collider lies under `skip` (the racer's own body) can give no hit that counts.
    struct Along final : btBroadphaseRayCallback {
        const RayFilter& filter;
        const Transform* skip;
        std::vector<const btCollisionObject*>& found;
        Along(const RayFilter& f, const Transform* s, std::vector<const btCollisionObject*>& out, const btVector3& from,
              const btVector3& to)
            : filter(f), skip(s), found(out) {
            btVector3 direction = to - from;
            direction.normalize();
            for (int axis = 0; axis < 3; ++axis) {
                m_rayDirectionInverse[axis] = direction[axis] == 0 ? BT_LARGE_FLOAT : 1 / direction[axis];
                m_signs[axis] = m_rayDirectionInverse[axis] < 0;
            }
            m_lambda_max = direction.dot(to - from);
        }
        bool process(const btBroadphaseProxy* proxy) override {
            if (!AcceptedByRay(proxy, filter)) return true;
            auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const PhysicsObject& owner = *ObjectOf(object);
            const Component* whole =
                owner.kind == PhysicsObject::Kind::Body ? static_cast<const Component*>(owner.body) : owner.collider;
            if (skip && whole && whole->transform()->IsChildOf(skip)) return true;
            found.push_back(object);
            return true;
        }
    };
    alongRay_.clear();
    Along along(filter, skip, alongRay_, start, end);
    broadphase_->rayTest(start, end, along);

    // Each one is tested nearest box first, so that the walk can stop at the first box that begins
    // beyond the nearest hit; the hit that wins is the one RayAll would list first all the same.
    const btScalar length = (end - start).length();
    const btScalar slack = length > 0 ? kBeyondBox / length : 1;
    alongRayByEntry_.clear();
    for (uint32_t i = 0; i < alongRay_.size(); ++i) {
        const btCollisionObject& object = *alongRay_[i];
        btVector3 low, high, normal;
        object.getCollisionShape()->getAabb(object.getWorldTransform(), low, high);
        btScalar entry = 1;
        if (!btRayAabb(start, end, low, high, entry, normal)) entry = 0;  // rounding aside, never skipped
        alongRayByEntry_.emplace_back(entry, i);
    }
    std::sort(alongRayByEntry_.begin(), alongRayByEntry_.end());

    const btTransform rayFrom(btQuaternion::getIdentity(), start), rayTo(btQuaternion::getIdentity(), end);
    RayHitRecord best;
    uint32_t bestAt = 0;
    bool found = false;
    // The winner is the nearest hit, at equal distances the one listed first, in whatever order the
    // objects are tested. Asked only about moving things, the track (which is most of the work on a
    // long ray) is tested only once something moving was met, to see whether it lies in front.
    auto testObjects = [&](bool moving) {
        for (const auto& [entry, i] : alongRayByEntry_) {
            if (found && entry > best.fraction + slack) break;
            if (movingOnly && ObjectOf(alongRay_[i])->movable() != moving) continue;
            auto* object = const_cast<btCollisionObject*>(alongRay_[i]);
            NearestOutside callback(filter, skip);
            // One listed before the nearest so far also wins at the same distance.
            callback.m_closestHitFraction = !found       ? 1
                                            : i < bestAt ? std::nextafter(best.fraction, 2.0f)
                                                         : best.fraction;
            const btCollisionShape* shape = object->getCollisionShape();
            if (shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
                PhysicsObject* owner = ObjectOf(object);
                if (owner && owner->kind == PhysicsObject::Kind::Static) {
                    if (!owner->heights) owner->heights = std::make_unique<MeshHeights>();
                    owner->heights->Update(*object, *static_cast<const btBvhTriangleMeshShape*>(shape));
                    if (owner->heights->Above(start, end, callback.m_closestHitFraction)) continue;
                }
            }
            btCollisionWorld::rayTestSingle(rayFrom, rayTo, object, shape, object->getWorldTransform(), callback);
            if (!callback.taken) continue;
            best = callback.hit;
            bestAt = i;
            found = true;
        }
    };
    testObjects(true);
    if (movingOnly) {
        if (!found) return false;
        testObjects(false);
        if (!ObjectOf(best.object)->movable()) return false;
    }
    if (!found) return false;
    return Resolve(from, to, best.object, best.fraction, best.normal, best.part, best.index, result);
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
