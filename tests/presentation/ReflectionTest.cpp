/*
 * Checks planar mirrors from the arithmetic up to a full scene. The first tests feed known points
 * through the mirror matrix, the oblique near plane and the portal planes. The mirror tests then
 * place a surface and viewing cameras, let a frame draw, and look at the reflection cameras, the
 * texture and the shared render counter that the draw leaves behind. The counter and the
 * inside-rendering flag are static, so counts are taken as differences. The last test loads a real
 * scene and checks that its mirrors are set up and culled tightly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Matrix4x4.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawQueue.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTexture.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "presentation/effects/Reflection.h"
#include "support/EngineTest.h"

// Counts the draws of its object that it is told about, and by which camera.
class WillRenderProbe : public Behaviour {
    PITLANE_OBJECT(WillRenderProbe, Behaviour)
public:
    int calls = 0;
    // Counted while the static flag of Reflection is set, which tells a draw into a mirror's
    // texture from an ordinary draw by the viewer's camera.
    int insideReflection = 0;
    void OnWillRenderObject() override {
        ++calls;
        if (Reflection::s_InsideRendering) ++insideReflection;
    }
};
PITLANE_DEFINE_TYPE(WillRenderProbe)
void WillRenderProbe::Reflect(TypeBuilder<WillRenderProbe>&) {}

namespace {

// Compares component by component with a small tolerance, since mirrored points go through float
// matrices and rarely come out exact.
void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// A plane is given as (n, w) with n.x + w = 0 and a unit normal. A point p goes to p - 2(n.p +
// w)n, so with y = 0 the height 2 becomes 2 - 2 x 2 = -2.
TEST(ReflectionMaths, TheReflectionMatrixMirrorsThroughThePlane) {
    // y = 0, y = 1 (n.x + w = 0 with w = -1), and a tilted plane through (1, 2, 3).
    ExpectNear(Reflection::CalculateReflectionMatrix({0, 1, 0, 0}).MultiplyPoint({1, 2, 3}), {1, -2, 3});
    // The point is 2 above the plane y = 1 and must land 2 below it: 3 - 2 x (3 - 1) = -1. A wrong
    // sign for w would mirror through y = -1 and give -5.
    ExpectNear(Reflection::CalculateReflectionMatrix({0, 1, 0, -1}).MultiplyPoint({0, 3, 0}), {0, -1, 0});
    // The normal has to be made unit length first, otherwise the mirrored distance would be scaled
    // by its squared length.
    Vector3 n = Vector3(1, 2, -1).normalized();
    Vector3 on(1, 2, 3);
    Matrix4x4 r = Reflection::CalculateReflectionMatrix({n.x, n.y, n.z, -Vector3::Dot(n, on)});
    // Three properties that hold for a mirror at any tilt: points on the plane stay put, a point 2
    // in front goes 2 behind, and mirroring twice gives the point back.
    ExpectNear(r.MultiplyPoint(on), on);
    ExpectNear(r.MultiplyPoint(on + n * 2), on - n * 2);
    ExpectNear(r.MultiplyPoint(r.MultiplyPoint({4, -5, 6})), {4, -5, 6});
    // The bottom row must stay (0, 0, 0, 1) so that the matrix remains affine and adds no
    // perspective when it is multiplied into a view matrix.
    EXPECT_NEAR(r(3, 0), 0, 1e-6f);
    EXPECT_NEAR(r(3, 3), 1, 1e-6f);
}

TEST_F(EngineTest, TheObliqueNearPlaneIsTheMirrorSoNothingBehindItIsDrawn) {
    Camera* camera = GameObject::Create("Eye")->AddComponent<Camera>();
    // A fixed aspect keeps the projection independent of the size of the screen the test runs on.
    camera->SetAspect(1.5f);
    camera->transform()->SetPositionAndRotation({0, 2, -6}, Quaternion::Euler(10, 0, 0));
    // As for a reflection camera, which stands behind the mirror: the plane z = 0 facing away from it, keeping
    // what lies beyond.
    const Vector3 mirror(0, 1, 0), normal(0, 0, 1);
    // The plane is wanted in the camera's own space, because the oblique projection is applied to
    // points after the view matrix.
    Vector4 plane = Reflection::CameraSpacePlane(camera->worldToCameraMatrix(), mirror, normal, 1, 0);
    Matrix4x4 oblique = camera->CalculateObliqueMatrix(plane);
    // Takes a world point through view space and the oblique projection and divides by w. The
    // result is its depth, where -1 is the near plane and 1 the far plane.
    auto ndcZ = [&](const Vector3& world) {
        Vector3 view = camera->worldToCameraMatrix().MultiplyPoint(world);
        Vector4 clip = oblique * Vector4(view.x, view.y, view.z, 1);
        return clip.z / clip.w;
    };
    struct Case {
        Vector3 point;
        bool drawn;
    };
    // The first two points lie between the eye at z = -6 and the mirror and have to be cut, and
    // the last two lie beyond it and have to stay. Several are off the axis, since the near plane
    // is tilted against the view direction here.
    for (Case c : {Case{{0, 1, -0.5f}, false}, Case{{0.5f, 2, -3}, false}, Case{{0, 1, 0.5f}, true},
                   Case{{0.3f, 1.5f, 4}, true}}) {
        SCOPED_TRACE(c.point.ToString());
        float z = ndcZ(c.point);
        EXPECT_EQ(z >= -1 && z <= 1, c.drawn);
    }
    EXPECT_NEAR(ndcZ({0.2f, 1.2f, 0}), -1, 1e-3f) << "the mirror itself lies on the near plane";
    // The clip offset moves the near plane off the surface, so the surface's own texels are not cut.
    Vector4 offset = Reflection::CameraSpacePlane(camera->worldToCameraMatrix(), mirror, normal, 1, 0.02f);
    // The point on the plane is shifted 0.02 along the normal, and w is minus the dot product of
    // the two, so it drops by the same 0.02.
    EXPECT_NEAR(offset.w - plane.w, -0.02f, 1e-5f);
}

TEST(ReflectionMaths, ThePortalHoldsWhatTheEyeSeesThroughTheQuad) {
    // A 2 m square on the floor seen from above its centre; the winding must not matter.
    const Vector3 eye(0, 4, 0);
    // The same square in both directions of travel. Plane normals taken from the edge order would
    // flip with the winding, so both lists have to give the same answers.
    Vector3 ring[4] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    Vector3 reversed[4] = {ring[3], ring[2], ring[1], ring[0]};
    struct Case {
        Vector3 point;
        bool inside;
    };
    // The line from the eye decides. For (1.9, -3.9) it crosses the floor at x = 1.9 x 4 / 7.9 =
    // 0.96, inside the edge at 1. For (2.5, -4) it crosses at 1.25, outside. The last point is
    // above the floor, yet the side planes rule it out too.
    const Case cases[] = {{{0, -3, 0}, true},        // straight through the centre
                          {{1.9f, -3.9f, 0}, true},  // through near the edge, as far below as the eye is above
                          {{2.5f, -4, 0}, false},    // past the edge's line
                          {{0, -2, 3}, false},       // beside it
                          {{0, 3.9f, 3}, false}};
    for (const Vector3* corners : {ring, reversed}) {
        std::vector<Vector4> planes = Reflection::PortalPlanes(eye, corners);
        // One plane for each edge of the quad. A point is inside when it is on the non-negative
        // side of all four.
        ASSERT_EQ(planes.size(), 4u);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.point.ToString());
            bool inside = true;
            for (const Vector4& p : planes)
                inside = inside && p.x * c.point.x + p.y * c.point.y + p.z * c.point.z + p.w >= 0;
            EXPECT_EQ(inside, c.inside);
        }
    }
    // The corners are at the eye's own height, so the edges and the eye lie in one plane and no
    // side can be told from the other. An empty list then stands for no extra culling.
    Vector3 edgeOn[4] = {{-1, 4, -1}, {1, 4, -1}, {1, 4, 1}, {-1, 4, 1}};
    EXPECT_TRUE(Reflection::PortalPlanes(eye, edgeOn).empty()) << "an eye in the quad's own plane cuts nothing";
}

class MirrorTest : public EngineTest {
protected:
    void SetUp() override {
        // The base set-up runs first, and the probe's type is registered after it, before a test
        // adds the component to an object.
        EngineTest::SetUp();
        RegisterType<WillRenderProbe>();
    }
    Reflection* MakeMirror(const std::string& name, const Vector3& at, const Vector3& facing) {
        GameObject* object = GameObject::Create(name);
        // The object stays inactive until its mesh, material and mirror are in place, so the
        // mirror does not become active half built.
        object->SetActive(false);
        // The surface faces along its own up axis, so that axis is turned to the wanted direction.
        object->transform()->SetPositionAndRotation(at, Quaternion::FromToRotation(Vector3::up, facing));
        object->AddComponent<MeshFilter>()->mesh = Mesh::Primitive("Plane");
        auto material = std::make_shared<Material>("FX/MirrorReflection");
        object->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
        auto* mirror = object->AddComponent<Reflection>();
        object->SetActive(true);
        return mirror;
    }
    Camera* MakeViewer(const std::string& name, const Vector3& at) {
        Camera* camera = GameObject::Create(name)->AddComponent<Camera>();
        camera->transform()->SetPosition(at);
        // Viewers look at the spot where most of the mirrors here are centred. The direction is
        // worked out once, so a test that moves a camera has to aim it again.
        camera->transform()->LookAt({0, 1, 0});
        return camera;
    }
};

TEST_F(MirrorTest, AMirrorSeenInAMirrorDoesNotRecurse) {
    // Two mirrors facing each other; the eye between them looks at the front one only, whose reflection shows
    // the back one.
    Reflection* front = MakeMirror("Front", {0, 1, 0}, {0, 0, -1});
    Reflection* back = MakeMirror("Back", {0, 1, -12}, {0, 0, 1});
    auto* probe = back->gameObject()->AddComponent<WillRenderProbe>();
    MakeViewer("Eye", {0, 1.2f, -6});
    // The counter is static and carries over from earlier tests, so only the difference across the
    // frame says anything.
    int before = Reflection::renders;
    Step(1);
    // Without this check the test could pass because the back mirror was not in the reflection at
    // all, and then nothing would show that the recursion is stopped.
    EXPECT_EQ(probe->insideReflection, 1) << "the back mirror is in the front mirror's reflection";
    EXPECT_EQ(Reflection::renders - before, 1) << "and renders no reflection of its own there";
    EXPECT_EQ(front->m_ReflectionCameras.size(), 1u);
    EXPECT_TRUE(back->m_ReflectionCameras.empty());
    // The flag has to be cleared after the nested draw, or later mirrors would take themselves to
    // be inside a reflection and stop rendering.
    EXPECT_FALSE(Reflection::s_InsideRendering);
    ASSERT_TRUE(front->m_ReflectionTexture);
    EXPECT_EQ(front->m_ReflectionTexture->width(), 256);
    EXPECT_EQ(front->GetComponent<MeshRenderer>()->sharedMaterial()->GetTexture("_ReflectionTex"),
              front->m_ReflectionTexture);
}

TEST_F(MirrorTest, CamerasQualityAndSwitchingOff) {
    Reflection* mirror = MakeMirror("Mirror", {0, 1, 0}, {0, 0, -1});
    MakeViewer("Eye", {0, 1.2f, -6});
    MakeViewer("Second Eye", {2, 1.5f, -8});
    Step(1);
    EXPECT_EQ(mirror->m_ReflectionCameras.size(), 2u) << "one reflection camera per viewing camera";
    // Held on to so that the check after the quality change can tell a newly made texture from the
    // old one resized in place.
    auto shared = mirror->m_ReflectionTexture;
    for (auto& [viewer, camera] : mirror->m_ReflectionCameras) {
        ASSERT_TRUE(camera);
        EXPECT_FALSE(camera->enabled()) << "draws only on demand";
        EXPECT_EQ(camera->targetTexture, shared) << "and the texture is shared";
        EXPECT_EQ(camera->cullingMask & (1 << 4), 0) << "no water layer";
    }

    // The change takes effect at the next draw, where the width goes from 256 to 1024.
    mirror->reflectionQuality = ReflectionQuality::High;
    Step(1);
    EXPECT_EQ(mirror->m_ReflectionTexture->width(), 1024);
    EXPECT_NE(mirror->m_ReflectionTexture, shared);

    mirror->SetEnabled(false);
    Step(1);
    // Switching off has to release both the cameras and the texture. The search by name that
    // follows makes sure a camera object is gone from the scene, not just dropped from the map.
    EXPECT_TRUE(mirror->m_ReflectionCameras.empty());
    EXPECT_FALSE(mirror->m_ReflectionTexture);
    EXPECT_EQ(GameObject::Find("Mirror Refl Camera id" + std::to_string(mirror->GetInstanceID()) + " for " +
                               std::to_string(Camera::main() ? Camera::main()->GetInstanceID() : 0)),
              nullptr);
    mirror->SetEnabled(true);
    Step(1);
    EXPECT_EQ(mirror->m_ReflectionCameras.size(), 2u) << "made again when it draws again";
}

TEST_F(MirrorTest, AReflectionDrawsOnlyWhatCanShowInTheSurface) {
    Reflection* puddle = MakeMirror("Puddle", Vector3::zero, Vector3::up);  // 10 m square on the ground
    MakeViewer("Eye", {0, 2, -12});
    auto stand = [](const std::string& name, const Vector3& at) {
        GameObject* object = GameObject::Create(name);
        object->transform()->SetPosition(at);
        object->AddComponent<MeshFilter>()->mesh = Mesh::Primitive("Cube");
        object->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>("Standard"));
    };
    // Seen from the mirrored eye at (0, -2, -12), the first crosses the ground at z = -2, inside the puddle; the
    // second at x = 8, beside it, though still in the reflection camera's view.
    stand("over the puddle", {0, 1, 3});
    // The puddle reaches 5 m from its centre, so a line of sight that crosses the ground at x = 8
    // misses it by 3 m.
    stand("beside it", {12, 1, 3});
    Step(1);
    ASSERT_EQ(puddle->m_ReflectionCameras.size(), 1u);
    Camera* reflection = puddle->m_ReflectionCameras.begin()->second.get();
    std::vector<std::string> drawn;
    // Culling is run by hand with the planes that the last frame left on the reflection camera.
    for (Renderer* renderer : DrawQueue::Cull(*reflection, Renderer::all()))
        drawn.push_back(renderer->gameObject()->name);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "over the puddle"), drawn.end());
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "beside it"), drawn.end());
    // With the planes gone only the camera's ordinary view is left to decide. No frame runs in
    // between, so the pose is the same and the planes are the sole difference between the two
    // culls.
    reflection->cullingPlanes.clear();
    bool inView = false;
    for (Renderer* renderer : DrawQueue::Cull(*reflection, Renderer::all()))
        inView = inView || renderer->gameObject()->name == "beside it";
    EXPECT_TRUE(inView) << "only the surface's edges left it out";
}

TEST_F(MirrorTest, ARearViewMirrorRendersOnlyForTheEyesCloseToIt) {
    Reflection* mirror = MakeMirror("Rear-View Mirror", {0, 1, 0}, {0, 0, -1});
    // The eye is about 6.0 m away at first and about 0.51 m after the move, so the two positions
    // are well on either side of this limit.
    mirror->m_MaxViewDistance = 1.2f;
    Camera* eye = MakeViewer("Chase Eye", {0, 1.2f, -6});
    int before = Reflection::renders;
    Step(1);
    EXPECT_EQ(Reflection::renders, before) << "six metres away: not worth a render";
    eye->transform()->SetPosition({0, 1.1f, -0.5f});
    // Needed after the move: the old direction was worked out from six metres away and would now
    // aim slightly off.
    eye->transform()->LookAt({0, 1, 0});
    Step(1);
    EXPECT_EQ(Reflection::renders, before + 1) << "the driver's eyes";
}

TEST_F(EngineTest, TheHarbourLoopHasAWetPatchOnTheRoadThatMirrors) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(3.5f);  // past the opening cut-scene, when the race cameras and the music take over
    GameObject* patch = GameObject::Find("Wet Patch");
    ASSERT_NE(patch, nullptr);
    auto* mirror = patch->GetComponent<Reflection>();
    ASSERT_NE(mirror, nullptr);
    EXPECT_GT(mirror->m_ReflectionCameras.size(), 0u) << "the race camera sees it from the grid";
    // An upward part of at least 0.95 allows a tilt of about 18 degrees, enough for a sloping
    // road.
    EXPECT_NEAR(patch->transform()->up().y, 1, 0.05f) << "lying on the road";
    // Its reflection draws what can show in the patch: far less than the race camera sees.
    Camera* reflectionCamera = mirror->m_ReflectionCameras.begin()->second.get();
    ASSERT_NE(reflectionCamera, nullptr);
    EXPECT_EQ(reflectionCamera->cullingPlanes.size(), 4u);
    Camera* viewer = Camera::main();
    ASSERT_NE(viewer, nullptr);
    // This count has to be taken before the planes are cleared below, since both use the same
    // camera.
    size_t mirrored = DrawQueue::Cull(*reflectionCamera, Renderer::all()).size();
    reflectionCamera->cullingPlanes.clear();
    size_t unbounded = DrawQueue::Cull(*reflectionCamera, Renderer::all()).size();
    // Requires fewer than a quarter: 20 of 100 passes because 80 < 100, while 25 of 100 does not.
    // The check after it rules out passing with nothing drawn.
    EXPECT_LT(mirrored * 4, unbounded) << mirrored << " of " << unbounded;
    EXPECT_GT(mirrored, 0u) << "what stands beyond the patch still shows in it";
    // And the garage car has a rear-view mirror for its driver.
    GameObject* rearView = GameObject::Find("Rear-View Mirror");
    ASSERT_NE(rearView, nullptr);
    auto* rear = rearView->GetComponent<Reflection>();
    ASSERT_NE(rear, nullptr);
    EXPECT_GT(rear->m_MaxViewDistance, 0);
    // The up axis is the side that reflects, and it must point back along -z to within about 26
    // degrees.
    EXPECT_LT(rearView->transform()->up().z, -0.9f) << "facing the driver";
    // Of the car's behaviours only its mirror has work to do before a draw.
    Transform* car = rearView->transform();
    while (car->parent() && !car->GetComponent<Rigidbody>()) car = car->parent();
    int hooks = 0, behaviours = 0;
    // Inactive children are included, so a behaviour that is switched off at the moment is still
    // counted.
    for (Behaviour* behaviour : car->GetComponentsInChildren<Behaviour>(true)) {
        ++behaviours;
        if (behaviour->hasWillRenderHook()) {
            ++hooks;
            EXPECT_NE(dynamic_cast<Reflection*>(behaviour), nullptr) << behaviour->GetType().name;
        }
    }
    EXPECT_EQ(hooks, 1);
    // A guard on the search itself: a hook count of one would say little if the climb had stopped
    // at an object with hardly any behaviours.
    EXPECT_GT(behaviours, 5);
}

}  // namespace
