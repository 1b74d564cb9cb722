#include <LinearMath/btAabbUtil2.h>

#include <vector>

#include "platform/physics/BoxSeparation.h"
#include "platform/physics/NearbyStatics.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"

// Pairs the broadphase found that need less than Bullet's full contact search: box triggers, which only
// need to know what is inside them, and pairs whose search would find nothing and change nothing.

namespace {

OrientedBox BoxAt(const btTransform& pose, const btVector3& half) {
    const btMatrix3x3& basis = pose.getBasis();
    return OrientedBox{FromBt(pose.getOrigin()),
                       {FromBt(basis.getColumn(0)), FromBt(basis.getColumn(1)), FromBt(basis.getColumn(2))},
                       FromBt(half)};
}

// How much further than Bullet would look for triangles near a body a skipped search makes sure of.
constexpr btScalar kGroundSkipSlack = 0.05f;

// Whether every triangle of `shape` (posed at `pose`, unturned) that the shape reports as meeting the world
// box `low`..`high` lies wholly below `floor`.
bool TrianglesBelow(const btConcaveShape& shape, const btTransform& pose, const btVector3& low, const btVector3& high,
                    btScalar floor) {
    struct Check final : btTriangleCallback {
        btScalar floor = 0;
        bool below = true;
        void processTriangle(btVector3* triangle, int, int) override {
            if (below) below = triangle[0].y() < floor && triangle[1].y() < floor && triangle[2].y() < floor;
        }
    } check;
    const btVector3& origin = pose.getOrigin();
    check.floor = floor - origin.y();
    shape.processAllTriangles(&check, low - origin, high - origin);
    return check.below;
}

}  // namespace

bool PhysicsWorld::TouchTrigger(const btCollisionObject& a, const btCollisionObject& b) {
    const PhysicsObject* objectA = ObjectOf(&a);
    const PhysicsObject* objectB = ObjectOf(&b);
    if (!objectA || !objectB) return false;
    const bool aIsTrigger = objectA->kind == PhysicsObject::Kind::Trigger;
    if (!aIsTrigger && objectB->kind != PhysicsObject::Kind::Trigger) return false;
    const PhysicsObject& trigger = aIsTrigger ? *objectA : *objectB;
    const PhysicsObject& other = aIsTrigger ? *objectB : *objectA;
    const btCollisionShape* triggerShape = trigger.object->getCollisionShape();
    const btCollisionShape* otherShape = other.object->getCollisionShape();
    if (triggerShape->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    const auto* compound = otherShape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE
                               ? static_cast<const btCompoundShape*>(otherShape)
                               : nullptr;
    if (compound) {
        for (int child = 0; child < compound->getNumChildShapes(); ++child)
            if (compound->getChildShape(child)->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    } else if (otherShape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
        return false;
    }
    const OrientedBox triggerBox = BoxAt(trigger.object->getWorldTransform(),
                                         static_cast<const btBoxShape*>(triggerShape)->getHalfExtentsWithMargin());
    auto touch = [&](const btBoxShape& box, const btTransform& pose, int child) {
        Collider* inside = ColliderAt(other, child);
        if (!inside || inside == trigger.collider) return;
        // Within the width Bullet keeps contacts for, the tracker decides: a real overlap enters, and
        // a pair already in stays.
        const OrientedBox insideBox = BoxAt(pose, box.getHalfExtentsWithMargin());
        if (BoxesSurelyOverlap(triggerBox, insideBox)) {
            contacts_.NoteTrigger(trigger.collider, inside, true);
            return;
        }
        const float separation = BoxSeparation(triggerBox, insideBox, gContactBreakingThreshold);
        if (separation < gContactBreakingThreshold) contacts_.NoteTrigger(trigger.collider, inside, separation < 0);
    };
    const btTransform& otherPose = other.object->getWorldTransform();
    if (!compound) {
        touch(*static_cast<const btBoxShape*>(otherShape), otherPose, -1);
        return true;
    }
    for (int child = 0; child < compound->getNumChildShapes(); ++child)
        touch(*static_cast<const btBoxShape*>(compound->getChildShape(child)),
              otherPose * compound->getChildTransform(child), child);
    return true;
}

bool PhysicsWorld::ClearOfGround(btCollisionAlgorithm& algorithm, const btCollisionObject& a,
                                 const btCollisionObject& b) {
    if (!Physics::skipSearchesThatFindNothing) return false;
    PhysicsObject* objectA = ObjectOf(&a);
    PhysicsObject* objectB = ObjectOf(&b);
    if (!objectA || !objectB) return false;
    const bool aIsBody = objectA->kind == PhysicsObject::Kind::Body;
    const PhysicsObject& body = aIsBody ? *objectA : *objectB;
    PhysicsObject& ground = aIsBody ? *objectB : *objectA;
    if (body.kind != PhysicsObject::Kind::Body || ground.kind != PhysicsObject::Kind::Static) return false;
    const btCollisionShape* groundShape = ground.object->getCollisionShape();
    const int groundType = groundShape->getShapeType();
    if (groundType != TRIANGLE_MESH_SHAPE_PROXYTYPE && groundType != TERRAIN_SHAPE_PROXYTYPE) return false;
    const btCollisionShape* bodyShape = body.object->getCollisionShape();
    if (bodyShape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
    const auto& compound = static_cast<const btCompoundShape&>(*bodyShape);
    const btTransform& groundPose = ground.object->getWorldTransform();
    if (!(groundPose.getBasis() == btMatrix3x3::getIdentity())) return false;
    // Every child of the body already has its algorithm against the ground, with nothing in its manifold.
    manifolds_.resize(0);
    algorithm.getAllContactManifolds(manifolds_);
    if (manifolds_.size() != compound.getNumChildShapes()) return false;
    btScalar reach = 0;
    for (int m = 0; m < manifolds_.size(); ++m) {
        if (manifolds_[m]->getNumContacts() > 0) return false;
        reach = btMax(reach, manifolds_[m]->getContactBreakingThreshold());
    }
    // The ground stands still: its box and heights are looked at again only once it has moved.
    if (!ground.groundBoxValid || !SamePose(ground.groundBoxFor, groundPose)) {
        if (!ground.heights) ground.heights = std::make_unique<MeshHeights>();
        // A whole landscape is smooth: coarser cells cost a few skips on its slopes and keep the grid small.
        const int cellsAcross = groundShape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE ? 128 : 256;
        ground.heights->Update(*ground.object, static_cast<const btConcaveShape&>(*groundShape), cellsAcross);
        groundShape->getAabb(groundPose, ground.groundLow, ground.groundHigh);
        ground.groundBoxFor = groundPose;
        ground.groundBoxValid = true;
    }
    const btVector3& groundLow = ground.groundLow;
    const btVector3& groundHigh = ground.groundHigh;
    // Bullet looks for triangles within the mesh's margin of a child's box and keeps points within the
    // manifold's reach of it.
    const btScalar slack = groundShape->getMargin() + reach + kGroundSkipSlack;
    const btVector3 inset(slack, slack, slack);
    const btTransform& bodyPose = body.object->getWorldTransform();
    for (int child = 0; child < compound.getNumChildShapes(); ++child) {
        const btCollisionShape* part = compound.getChildShape(child);
        if (!part->isConvex()) return false;
        btVector3 low, high;
        part->getAabb(bodyPose * compound.getChildTransform(child), low, high);
        // Well within the ground's box, so Bullet would keep the child's algorithm rather than drop it.
        if (!TestAabbAgainstAabb2(low + inset, high - inset, groundLow, groundHigh)) return false;
        const btScalar floor = low.y() - slack;
        if (ground.heights->Above(btVector3(low.x() - slack, floor, low.z() - slack),
                                  btVector3(high.x() + slack, floor, high.z() + slack), 1))
            continue;
        // The coarse grid's cells reach up to the highest triangle in them, beside the body too (a slope,
        // a kerb): the triangles near the child itself tell for sure.
        if (!TrianglesBelow(static_cast<const btConcaveShape&>(*groundShape), groundPose, low - inset, high + inset,
                            floor))
            return false;
    }
    ++profile_.groundSkips;
    return true;
}

namespace {

// Whether a child of `compound` posed at `pose` has a box that meets `low`..`high` (world space).
bool AnyChildMeets(const btCompoundShape& compound, const btTransform& pose, const btVector3& low,
                   const btVector3& high, std::vector<const btDbvtNode*>& stack) {
    auto meets = [&](int child) {
        btVector3 childLow, childHigh;
        compound.getChildShape(child)->getAabb(pose * compound.getChildTransform(child), childLow, childHigh);
        return TestAabbAgainstAabb2(childLow, childHigh, low, high);
    };
    const btDbvt* tree = compound.getDynamicAabbTree();
    if (!tree || !tree->m_root) {
        for (int child = 0; child < compound.getNumChildShapes(); ++child)
            if (meets(child)) return true;
        return false;
    }
    // Down the compound's own tree, whose boxes are in its frame: a node's box posed in the world holds
    // the world boxes of all the children under it, so no child whose box meets is passed over.
    stack.clear();
    stack.push_back(tree->m_root);
    while (!stack.empty()) {
        const btDbvtNode* node = stack.back();
        stack.pop_back();
        btVector3 nodeLow, nodeHigh;
        btTransformAabb(node->volume.Mins(), node->volume.Maxs(), 0, pose, nodeLow, nodeHigh);
        if (!TestAabbAgainstAabb2(nodeLow, nodeHigh, low, high)) continue;
        if (node->isleaf()) {
            if (meets(node->dataAsInt)) return true;
        } else {
            stack.push_back(node->childs[0]);
            stack.push_back(node->childs[1]);
        }
    }
    return false;
}

// A static compound's tree posed in the world, brought up to date: the same boxes AnyChildMeets works out
// on every visit, worked out once while the compound neither moves nor changes.
const std::vector<PhysicsObject::WorldNode>& WorldTreeOf(PhysicsObject& owner, const btCompoundShape& compound,
                                                         const btTransform& pose) {
    if (owner.worldTreeRevision == compound.getUpdateRevision() && SamePose(owner.worldTreeFor, pose))
        return owner.worldTree;
    std::vector<PhysicsObject::WorldNode>& nodes = owner.worldTree;
    nodes.clear();
    auto add = [&](const btDbvtNode* node, auto& self) -> void {
        const size_t at = nodes.size();
        nodes.emplace_back();
        btTransformAabb(node->volume.Mins(), node->volume.Maxs(), 0, pose, nodes[at].low, nodes[at].high);
        if (node->isleaf()) {
            nodes[at].child = node->dataAsInt;
            compound.getChildShape(node->dataAsInt)
                ->getAabb(pose * compound.getChildTransform(node->dataAsInt), nodes[at].childLow, nodes[at].childHigh);
        } else {
            self(node->childs[0], self);
            self(node->childs[1], self);
        }
        nodes[at].after = static_cast<uint32_t>(nodes.size());
    };
    add(compound.getDynamicAabbTree()->m_root, add);
    owner.worldTreeFor = pose;
    owner.worldTreeRevision = compound.getUpdateRevision();
    return nodes;
}

// AnyChildMeets on a world tree.
bool AnyChildMeets(const std::vector<PhysicsObject::WorldNode>& nodes, const btVector3& low, const btVector3& high) {
    for (size_t i = 0; i < nodes.size();) {
        const PhysicsObject::WorldNode& node = nodes[i];
        if (!TestAabbAgainstAabb2(node.low, node.high, low, high)) {
            i = node.after;
            continue;
        }
        if (node.child >= 0 && TestAabbAgainstAabb2(node.childLow, node.childHigh, low, high)) return true;
        ++i;
    }
    return false;
}

}  // namespace

bool PhysicsWorld::CompoundsApart(btCollisionAlgorithm& algorithm, const btCollisionObject& a,
                                  const btCollisionObject& b) {
    if (!Physics::skipSearchesThatFindNothing) return false;
    const PhysicsObject* objectA = ObjectOf(&a);
    const PhysicsObject* objectB = ObjectOf(&b);
    if (!objectA || !objectB) return false;
    if (objectA->kind == PhysicsObject::Kind::Trigger || objectB->kind == PhysicsObject::Kind::Trigger) return false;
    const btCollisionShape* shapeA = a.getCollisionShape();
    const btCollisionShape* shapeB = b.getCollisionShape();
    if (shapeA->getShapeType() != COMPOUND_SHAPE_PROXYTYPE || shapeB->getShapeType() != COMPOUND_SHAPE_PROXYTYPE)
        return false;
    // No pair of children has an algorithm yet: Bullet makes one only for children whose boxes meet.
    manifolds_.resize(0);
    algorithm.getAllContactManifolds(manifolds_);
    if (manifolds_.size() != 0) return false;
    // The children of the one with fewer (a car's body) against the other's tree (a barrier run's).
    const bool aFewer = static_cast<const btCompoundShape*>(shapeA)->getNumChildShapes() <=
                        static_cast<const btCompoundShape*>(shapeB)->getNumChildShapes();
    const auto& few = static_cast<const btCompoundShape&>(aFewer ? *shapeA : *shapeB);
    const auto& many = static_cast<const btCompoundShape&>(aFewer ? *shapeB : *shapeA);
    const btTransform& fewPose = (aFewer ? a : b).getWorldTransform();
    const btTransform& manyPose = (aFewer ? b : a).getWorldTransform();
    // A barrier run stands still: its boxes in the world are kept from step to step.
    PhysicsObject& manyObject = *ObjectOf(aFewer ? &b : &a);
    const bool keptTree = manyObject.kind == PhysicsObject::Kind::Static && !manyObject.body &&
                          many.getDynamicAabbTree() && many.getDynamicAabbTree()->m_root;
    const std::vector<PhysicsObject::WorldNode>* tree = keptTree ? &WorldTreeOf(manyObject, many, manyPose) : nullptr;
    const btVector3 slack(kGroundSkipSlack, kGroundSkipSlack, kGroundSkipSlack);
    for (int child = 0; child < few.getNumChildShapes(); ++child) {
        btVector3 low, high;
        few.getChildShape(child)->getAabb(fewPose * few.getChildTransform(child), low, high);
        if (tree ? AnyChildMeets(*tree, low - slack, high + slack)
                 : AnyChildMeets(many, manyPose, low - slack, high + slack, nodeStack_))
            return false;
    }
    ++profile_.apartSkips;
    return true;
}
