/*
 * Draws the state of the physics world as coloured lines: suspension rays, contact points and
 * collider outlines. Install registers AddLines as a source with DebugLines, and AddLines reads
 * the wheels, Bullet's manifolds and the world's objects directly, changing none of them. Wheels
 * and contacts are drawn wherever they are; outlines need a main camera, since they are limited to
 * a box around it. Outline handles convex shapes and OutlineTriangles concave ones, and the shared
 * line list's size is what holds the outlines back in a crowded scene.
 */
#include "platform/physics/PhysicsDebugDraw.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/DebugLines.h"
#include "platform/scene/Transform.h"

namespace {

// Collider outlines reach this far from the camera; triangle meshes and terrain, whose every edge is
// drawn, a shorter way.
constexpr float kOutlineReach = 80;
constexpr float kTriangleReach = 25;
// Enough lines to see a busy corner without choking the frame.
constexpr size_t kMostLines = 40000;

const Color kRayGrounded(0.2f, 1, 0.2f, 1);
const Color kRayInTheAir(1, 0.25f, 0.2f, 1);
const Color kContact(1, 0.9f, 0.1f, 1);
const Color kStatic(0.55f, 0.7f, 1, 1);
const Color kTrigger(1, 0.55f, 0.1f, 1);
const Color kBody(0.2f, 1, 1, 1);

// Boxes that only touch count as overlapping. They must meet on all three axes; a gap on one is
// enough to part them.
bool Overlaps(const btVector3& lowA, const btVector3& highA, const btVector3& lowB, const btVector3& highB) {
    return lowA.x() <= highB.x() && highA.x() >= lowB.x() && lowA.y() <= highB.y() && highA.y() >= lowB.y() &&
           lowA.z() <= highB.z() && highA.z() >= lowB.z();
}

// One convex shape at a pose: boxes as themselves, anything else as its box in the world.
void Outline(const btCollisionShape& shape, const btTransform& pose, const Color& color) {
    if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
        // Bullet keeps a box's stored extents shrunk by its collision margin. Asking for them with
        // the margin gives the box's full size.
        const btVector3 half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
        DebugLines::AddBox(FromBt(pose.getOrigin()), FromBt(pose.getRotation()), FromBt(half * 2), color);
        return;
    }
    btVector3 low, high;
    // The box is aligned to the world's axes, so a tilted capsule or hull shows larger than it is.
    shape.getAabb(pose, low, high);
    Bounds bounds;
    bounds.SetMinMax(FromBt(low), FromBt(high));
    DebugLines::AddBounds(bounds, color);
}

// The edges of a concave shape's triangles inside a world-space region.
void OutlineTriangles(const btConcaveShape& shape, const btTransform& pose, const btVector3& low, const btVector3& high,
                      const Color& color) {
    struct Edges final : btTriangleCallback {
        const btTransform& pose;
        const Color& color;
        Edges(const btTransform& p, const Color& c) : pose(p), color(c) {}
        void processTriangle(btVector3* triangle, int, int) override {
            // Bullet goes on calling for the remaining triangles, as this callback has no way to
            // stop the walk; they just add nothing more.
            if (DebugLines::lines().size() >= kMostLines) return;
            // Bullet hands over the corners in the shape's own frame, so the pose carries them
            // into the world.
            const Vector3 a = FromBt(pose * triangle[0]), b = FromBt(pose * triangle[1]),
                          c = FromBt(pose * triangle[2]);
            DebugLines::Add(a, b, color);
            DebugLines::Add(b, c, color);
            DebugLines::Add(c, a, color);
        }
    } edges(pose, color);
    // The region in the shape's frame: the box round its corners carried there.
    const btTransform inverse = pose.inverse();
    // Corner 0 is `low` itself, which is why the loop starts at 1. Each bit of `corner` picks high
    // or low on one axis: 5 (binary 101) is high x, low y, high z. All eight are needed, because
    // under a rotation any of them can become an extreme. The resulting box may be larger than the
    // region, so some triangles just outside it are drawn as well.
    btVector3 localLow = inverse * low, localHigh = localLow;
    for (int corner = 1; corner < 8; ++corner) {
        const btVector3 point = inverse * btVector3(corner & 1 ? high.x() : low.x(), corner & 2 ? high.y() : low.y(),
                                                    corner & 4 ? high.z() : low.z());
        localLow.setMin(point);
        localHigh.setMax(point);
    }
    shape.processAllTriangles(&edges, localLow, localHigh);
}

}  // namespace

void PhysicsDebugDraw::Install() { DebugLines::AddSource(&PhysicsDebugDraw::AddLines); }

// Must name the same function as Install, since that pointer is what identifies the source.
void PhysicsDebugDraw::Uninstall() { DebugLines::RemoveSource(&PhysicsDebugDraw::AddLines); }

void PhysicsDebugDraw::AddLines() {
    PhysicsWorld* world = PhysicsWorld::Get();
    if (!world || !DebugLines::IsOn("physics")) return;

    for (WheelCollider* wheel : world->wheels_) {
        if (!wheel->GroundedBody()) continue;
        Vector3 from, to;
        wheel->SuspensionRay(from, to);
        if (wheel->isGrounded()) {
            // On the ground the line stops at the hit point; in the air it runs the ray's full
            // length.
            DebugLines::Add(from, wheel->hit_.point, kRayGrounded);
            DebugLines::AddCross(wheel->hit_.point, 0.12f, kRayGrounded);
        } else {
            DebugLines::Add(from, to, kRayInTheAir);
        }
    }

    btCollisionDispatcher& dispatcher = *world->dispatcher_;
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        // Objects without contact response, as triggers are in Bullet, overlap without pushing, so
        // their points are not shown as contacts.
        if (!manifold->getBody0()->hasContactResponse() || !manifold->getBody1()->hasContactResponse()) continue;
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // Bullet keeps points in a manifold while the surfaces are still slightly apart. Only
            // those touching, overlapping or within 0.01 of it are drawn.
            if (point.getDistance() > 0.01f) continue;
            DebugLines::AddCross(FromBt(point.getPositionWorldOnB()), 0.25f, kContact);
        }
    }

    Camera* camera = Camera::main();
    if (!camera) return;
    const btVector3 eye = ToBt(camera->transform()->position());
    const btVector3 reach(kOutlineReach, kOutlineReach, kOutlineReach);
    const btVector3 near(kTriangleReach, kTriangleReach, kTriangleReach);
    // A cube around the eye, not a sphere: 80 each way, so 160 along a side.
    const btVector3 low = eye - reach, high = eye + reach;
    for (const auto& owned : world->objects_) {
        const PhysicsObject& object = *owned;
        const btCollisionObject& bullet = *object.object;
        // The box the broadphase already holds is enough for a first cull. Bullet gives an object
        // this handle only while it is in the world, hence the null test below.
        const btBroadphaseProxy* proxy = bullet.getBroadphaseHandle();
        if (!object.inWorld || !proxy || !Overlaps(proxy->m_aabbMin, proxy->m_aabbMax, low, high)) continue;
        if (DebugLines::lines().size() >= kMostLines) break;
        const Color& color = object.kind == PhysicsObject::Kind::Body      ? kBody
                             : object.kind == PhysicsObject::Kind::Trigger ? kTrigger
                                                                           : kStatic;
        const btCollisionShape& shape = *bullet.getCollisionShape();
        const btTransform& pose = bullet.getWorldTransform();
        if (shape.getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto& compound = static_cast<const btCompoundShape&>(shape);
            for (int child = 0; child < compound.getNumChildShapes(); ++child) {
                const btTransform childPose = pose * compound.getChildTransform(child);
                btVector3 childLow, childHigh;
                compound.getChildShape(child)->getAabb(childPose, childLow, childHigh);
                // One compound can stretch far beyond the reach, so passing the test as a whole is
                // not enough and each child is tested by its own box.
                if (Overlaps(childLow, childHigh, low, high)) Outline(*compound.getChildShape(child), childPose, color);
            }
        } else if (shape.isConcave()) {
            // The search box is the smaller one, 25 each way, so a terrain that passed the wider
            // test may still draw nothing.
            OutlineTriangles(static_cast<const btConcaveShape&>(shape), pose, eye - near, eye + near, color);
        } else if (shape.getShapeType() != EMPTY_SHAPE_PROXYTYPE) {
            Outline(shape, pose, color);
        }
    }
}
