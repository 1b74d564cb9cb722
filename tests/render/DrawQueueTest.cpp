/*
 * Checks which parts a camera draws, in what order and in which groups, by placing small meshes
 * around it and reading back the queue's items. Cull first picks renderers for the camera, then
 * Build turns that list into ordered items, each with a renderer, submesh, material and group. One
 * test also steps a frame to compare the renderer's own counts with the grouping, and another
 * feeds plain numbers to the size check. The merging switch and the small-object limit are static
 * state, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/core/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawQueue.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ProceduralTextures.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/SceneManager.h"
#include "render/RenderFixtures.h"

using render_test::MakeCamera;
using render_test::MakeMeshObject;
using render_test::Transparent;
using render_test::Unlit;

class DrawQueueTest : public EngineTest {
protected:
    // Gives one name per queue item in draw order, so an object with several submeshes would
    // appear several times. It starts from Renderer::all(), which means the exact lists expected
    // below hold only while nothing else in the scene is in view.
    std::vector<std::string> Order(Camera* camera) {
        DrawQueue queue;
        queue.Build(*camera, DrawQueue::Cull(*camera, Renderer::all()));
        std::vector<std::string> names;
        for (const DrawItem& item : queue.items()) names.push_back(item.renderer->gameObject()->name);
        return names;
    }
};

TEST_F(DrawQueueTest, CullingPlanesBoundWhatTheCameraDraws) {
    Camera* camera = MakeCamera({0, 0, -10});
    auto cube = Mesh::Primitive("Cube");
    MakeMeshObject("left", cube, Unlit(Color::white), {-3, 0, 5});
    // This cube spans x from -0.3 to 0.7, so part of it lies on the kept side of the plane at x =
    // 0, while the one at x = 3 starts at 2.5.
    MakeMeshObject("straddling", cube, Unlit(Color::white), {0.2f, 0, 5});
    MakeMeshObject("right", cube, Unlit(Color::white), {3, 0, 5});
    // Keep x <= 0: the cube across the line stays, the one wholly past it goes.
    camera->cullingPlanes = {{-1, 0, 0, 0}};
    EXPECT_EQ(Order(camera), (std::vector<std::string>{"left", "straddling"}));
    // Planes add up: a part must reach the kept side of each one. Both remaining cubes end at z =
    // 5.5, well short of 20.
    camera->cullingPlanes.push_back({0, 0, 1, -20});  // and z >= 20: nothing is left
    EXPECT_TRUE(Order(camera).empty());
    camera->cullingPlanes.clear();
    EXPECT_EQ(Order(camera).size(), 3u);
}

// Objects are created in mixed order, so the expected list can't come from creation order. The
// nearest glass, 10 units away, still comes last, because transparent parts blend over what is
// already drawn.
TEST_F(DrawQueueTest, OpaqueFirstNearToFarThenTransparentFarToNear) {
    Camera* camera = MakeCamera({0, 0, -10});
    auto cube = Mesh::Primitive("Cube");
    // Both walls share one material and mesh and so fall in one group; the near to far order
    // checked here is the order inside that group.
    auto wall = Unlit(Color::white);
    MakeMeshObject("glass far", cube, Transparent(Color(1, 0, 0, 0.5f)), {0, 0, 20});
    MakeMeshObject("wall far", cube, wall, {1, 0, 15});
    MakeMeshObject("glass near", cube, Transparent(Color(0, 1, 0, 0.5f)), {0, 0, 0});
    MakeMeshObject("wall near", cube, wall, {-1, 0, 2});
    MakeMeshObject("glass middle", cube, Transparent(Color(0, 0, 1, 0.5f)), {0.5f, 0, 8});
    EXPECT_EQ(Order(camera),
              (std::vector<std::string>{"wall near", "wall far", "glass far", "glass middle", "glass near"}));

    // Turned round, the same camera sees nothing of it.
    camera->transform()->SetEulerAngles({0, 180, 0});
    EXPECT_TRUE(Order(camera).empty());
}

TEST_F(DrawQueueTest, RenderQueueAndSortingOrderComeBeforeDistance) {
    Camera* camera = MakeCamera({0, 0, -10});
    auto cube = Mesh::Primitive("Cube");
    auto overlay = Transparent(Color::white);
    overlay->SetRenderQueue(RenderQueue::Overlay);
    MakeMeshObject("overlay far", cube, overlay, {0, 0, 30});
    MakeMeshObject("glass near", cube, Transparent(Color::white), {0, 0, 0});
    GameObject* onTop = MakeMeshObject("glass far on top", cube, Transparent(Color::white), {0, 0, 25});
    // Without this, far to near would put this glass, 35 units away, ahead of the one at 10. The
    // higher sorting order moves it behind.
    onTop->GetComponent<MeshRenderer>()->sortingOrder = 1;
    // No queue is set here, so the skidmark's place comes from its shader. It is nearer than the
    // near glass (5 units against 10), and in a shared far to near queue it would be drawn after
    // it instead of before.
    auto skid = std::make_shared<Material>(Shader::Find("Skidmarks"));
    MakeMeshObject("skidmark", cube, skid, {0, 0, -5});
    auto late = Unlit(Color::white);
    // At 4 units this cube is far nearer than the opaque one at 38, yet it is drawn later: the
    // queue number is compared before distance.
    late->SetRenderQueue(RenderQueue::AlphaTest);
    MakeMeshObject("cutout near", cube, late, {0, 0, -6});
    MakeMeshObject("opaque far", cube, Unlit(Color::white), {0, 0, 28});
    EXPECT_EQ(Order(camera), (std::vector<std::string>{"opaque far", "cutout near", "skidmark", "glass near",
                                                       "glass far on top", "overlay far"}));
}

TEST_F(DrawQueueTest, CullingHonoursLayersSwitchesAndTheFrustum) {
    Camera* camera = MakeCamera({0, 0, -10});
    // With the camera at z = -10 the far plane sits at z = 40. The cube at 45 is wholly past it,
    // while the one at 39.8 spans 39.3 to 40.3 and must stay.
    camera->farClipPlane = 50;
    auto cube = Mesh::Primitive("Cube");
    MakeMeshObject("seen", cube, Unlit(Color::white), {0, 0, 0});
    MakeMeshObject("beyond far plane", cube, Unlit(Color::white), {0, 0, 45});
    MakeMeshObject("straddles far plane", cube, Unlit(Color::white), {0, 0, 39.8f});
    MakeMeshObject("off to the side", cube, Unlit(Color::white), {40, 0, 0});
    // Big enough to reach into view although its centre is outside.
    MakeMeshObject("big, beside", cube, Unlit(Color::white), {12, 0, 0}, Vector3::zero, {20, 1, 1});
    MakeMeshObject("water layer", cube, Unlit(Color::white), {1, 0, 0})->layer = 4;
    GameObject* off = MakeMeshObject("renderer off", cube, Unlit(Color::white), {-1, 0, 0});
    off->GetComponent<MeshRenderer>()->SetEnabled(false);
    MakeMeshObject("inactive", cube, Unlit(Color::white), {-2, 0, 0})->SetActive(false);
    GameObject* shadowOnly = MakeMeshObject("shadow only", cube, Unlit(Color::white), {2, 0, 0});
    shadowOnly->GetComponent<MeshRenderer>()->shadowCastingMode = ShadowCastingMode::ShadowsOnly;

    // Bit n of the mask stands for layer n, so this shows every layer except 4.
    camera->cullingMask = ~(1 << 4);
    auto names = Order(camera);
    // Only membership matters here; sorting the names keeps the check independent of the draw
    // order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big, beside", "seen", "straddles far plane"}));
    camera->cullingMask = 1 << 4;
    EXPECT_EQ(Order(camera), std::vector<std::string>{"water layer"});
}

TEST_F(DrawQueueTest, EachSubmeshDrawsWithItsMaterialAndTheLastMaterialRepeats) {
    Camera* camera = MakeCamera({0, 0, -10});
    // A copy, so that cutting it into submeshes leaves the mesh returned by Primitive as it was.
    auto mesh = std::make_shared<Mesh>(*Mesh::Primitive("Cube"));
    // Held by value, because the first SetTriangles call replaces submesh 0 and the later slices
    // must still come from the full list. Twelve indices make four triangles.
    std::vector<int> all = mesh->triangles();
    mesh->SetTriangles(std::vector<int>(all.begin(), all.begin() + 12), 0);
    mesh->SetTriangles(std::vector<int>(all.begin() + 12, all.begin() + 24), 1);
    mesh->SetTriangles(std::vector<int>(all.begin() + 24, all.end()), 2);
    auto red = Unlit(Color::red), blue = Unlit(Color::blue);
    GameObject* object = MakeMeshObject("parts", mesh, red, Vector3::zero);
    // Two materials for three submeshes: submesh 2 has no entry of its own and falls back to the
    // last one, blue.
    object->GetComponent<MeshRenderer>()->sharedMaterials = {red, blue};
    DrawQueue queue;
    queue.Build(*camera, DrawQueue::Cull(*camera, Renderer::all()));
    ASSERT_EQ(queue.items().size(), 3u);
    EXPECT_EQ(queue.items()[0].material, red.get());
    EXPECT_EQ(queue.items()[1].material, blue.get());
    EXPECT_EQ(queue.items()[2].material, blue.get());
    EXPECT_EQ(queue.items()[2].submesh, 2);
}

// Plain near to far order would alternate between looks: blue, ball, red, blue, red, red, which is
// five runs. Ordering groups by their nearest part (blue at z = 1, ball at 2, red cubes at 3)
// leaves three.
TEST_F(DrawQueueTest, OpaquePartsSharingMeshAndMaterialRunTogetherAndDrawAsOne) {
    Camera* camera = MakeCamera({0, 0, -10});
    auto cube = Mesh::Primitive("Cube"), sphere = Mesh::Primitive("Sphere");
    auto red = Unlit(Color::red), blue = Unlit(Color::blue);
    MakeMeshObject("red 1", cube, red, {0, 0, 9});
    MakeMeshObject("blue 1", cube, blue, {0, 0, 1});
    MakeMeshObject("red 2", cube, red, {1, 0, 3});
    MakeMeshObject("red ball", sphere, red, {2, 0, 2});
    MakeMeshObject("blue 2", cube, blue, {-1, 0, 5});
    MakeMeshObject("red 3", cube, red, {-2, 0, 6});
    // The group with the nearest part first, each near to far.
    EXPECT_EQ(Order(camera), (std::vector<std::string>{"blue 1", "blue 2", "red ball", "red 2", "red 3", "red 1"}));
    // The counts belong to the last rendered frame, so one has to run before they are read. Draws
    // counts the six parts, batches the three groups.
    Step(1);
    EXPECT_EQ(RenderSystem::lastFrame().draws, 6);
    EXPECT_EQ(RenderSystem::lastFrame().batches, 3);
}

TEST(DrawQueueSmallThings, TooSmallToSeeComparesTheBoundingSphereOnScreenWithTheLimit) {
    // A unit cube's bounding sphere has a radius of sqrt(0.75) = 0.866.
    const Bounds cube(Vector3::zero, Vector3::one);
    struct Case {
        const char* what;
        Vector3 eye;
        float pixelsPerUnit, minimumPixels;
        bool tooSmall;
    };
    // The size is radius * pixelsPerUnit / distance. At 570 units that is 866 / 570 = 1.52 pixels,
    // at 580 it is 1.49, either side of the 1.5 limit. An eye inside the sphere, a scale of 0 and
    // a limit of 0 must each give "not too small", though the first two would come out tiny by the
    // formula.
    const Case cases[] = {
        {"near: 86.6 px", {0, 0, -10}, 1000, 1.5f, false},
        {"far: 0.87 px", {0, 0, -1000}, 1000, 1.5f, true},
        {"just over the limit", {0, 0, -570}, 1000, 1.5f, false},
        {"just under the limit", {0, 0, -580}, 1000, 1.5f, true},
        {"eye inside the sphere", {0, 0, -0.5f}, 1e-3f, 1.5f, false},
        {"orthographic camera", {0, 0, -1e6f}, 0, 1.5f, false},
        {"limit switched off", {0, 0, -1e6f}, 1000, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DrawQueue::TooSmallToSee(cube, c.eye, c.pixelsPerUnit, c.minimumPixels), c.tooSmall) << c.what;
}

TEST_F(DrawQueueTest, PerspectiveCamerasLeaveOutThingsTooSmallToSeeAndOrthographicOnesDrawThem) {
    Camera* camera = MakeCamera({0, 0, -10});
    // Far enough that the far plane can't be what removes the objects at z = 800.
    camera->farClipPlane = 5000;
    auto cube = Mesh::Primitive("Cube");
    // At about 623.5 pixels per unit, the pebbles' radius of 0.087 covers 2.7 pixels at 20 units
    // but 0.07 at 810, while the house covers 6.7. The default limit has to lie between 0.07 and
    // 2.7 for the list below to hold.
    MakeMeshObject("pebble near", cube, Unlit(Color::white), {0, 0, 10}, Vector3::zero, Vector3::one * 0.1f);
    MakeMeshObject("pebble far", cube, Unlit(Color::white), {0, 0, 800}, Vector3::zero, Vector3::one * 0.1f);
    MakeMeshObject("house far", cube, Unlit(Color::white), {0, 0, 800}, Vector3::zero, Vector3::one * 10);
    const float pixels = DrawQueue::PixelsPerUnit(*camera);
    // 720 rows under a 60 degree view: 360 / tan(30 degrees).
    EXPECT_NEAR(pixels, camera->pixelRect().height * 0.5f / std::tan(30 * Mathf::Deg2Rad), 0.5f);
    EXPECT_EQ(Order(camera), (std::vector<std::string>{"pebble near", "house far"}));

    // The limit is shared by later tests. The check in between is an EXPECT, which carries on
    // after a failure, so the old value is still restored.
    const float saved = QualitySettings::smallObjectPixels;
    QualitySettings::smallObjectPixels = 0;
    EXPECT_EQ(Order(camera).size(), 3u) << "everything with the limit off";
    QualitySettings::smallObjectPixels = saved;

    camera->orthographic = true;
    camera->orthographicSize = 500;
    // Zero marks a view without perspective; TooSmallToSee then keeps everything.
    EXPECT_EQ(DrawQueue::PixelsPerUnit(*camera), 0);
    EXPECT_EQ(Order(camera).size(), 3u) << "an orthographic view does not shrink what is far";
}

// Each car has its own copies of its materials. A copy that draws like another joins its group (one draw for
// the field); a copy that differs in anything drawing reads keeps its own.
TEST_F(DrawQueueTest, MaterialsThatDrawAlikeShareAGroupAndAnyDifferenceSplitsIt) {
    Camera* camera = MakeCamera({0, 0, -10});
    auto cube = Mesh::Primitive("Cube");
    auto base = std::make_shared<Material>(Shader::Find("Standard"));
    base->color = Color(0.2f, 0.4f, 0.6f);
    base->SetFloat("_Glossiness", 0.3f);
    base->SetColor("_EmissionColor", Color(0.1f, 0, 0));
    auto checker = ProceduralTextures::ByName("Checker", 16, 1), noise = ProceduralTextures::ByName("Noise", 16, 1);
    base->mainTexture = checker;
    struct Case {
        const char* name;
        std::function<void(Material&)> change;
        bool together;
    };
    // Names don't count, and values are compared rather than whether a setter was called. Floats
    // must match exactly: one step of nextafter is enough to split. A property set on one side
    // only also splits, even when its value is 0.
    const Case cases[] = {
        {"a plain copy", [](Material&) {}, true},
        {"another name", [](Material& m) { m.name = "Car 3 Body"; }, true},
        {"the same float set again", [](Material& m) { m.SetFloat("_Glossiness", 0.3f); }, true},
        {"colour", [](Material& m) { m.color.g = 0.41f; }, false},
        {"colour, by a hair", [](Material& m) { m.color.g = std::nextafter(m.color.g, 1.0f); }, false},
        {"glow, by a hair", [](Material& m) { m.SetColor("_EmissionColor", Color(0.1f, 1e-6f, 0)); }, false},
        {"texture", [&](Material& m) { m.mainTexture = noise; }, false},
        {"texture scale",
         [](Material& m) {
             m.mainTextureScale = {2, 1};
         },
         false},
        {"texture offset",
         [](Material& m) {
             m.mainTextureOffset = {0, 0.5f};
         },
         false},
        {"a float", [](Material& m) { m.SetFloat("_Glossiness", 0.31f); }, false},
        {"a new float", [](Material& m) { m.SetFloat("_Metallic", 0.0f); }, false},
        {"glow", [](Material& m) { m.SetColor("_EmissionColor", Color(0.1f, 0.01f, 0)); }, false},
        {"a vector",
         [](Material& m) {
             m.SetVector("_Wind", {1, 0, 0, 0});
         },
         false},
        {"another texture", [&](Material& m) { m.SetTexture("_ReflectionTex", noise); }, false},
        {"a keyword", [](Material& m) { m.EnableKeyword("_EMISSION"); }, false},
        {"render queue", [](Material& m) { m.SetRenderQueue(2100); }, false},
        {"shader", [](Material& m) { m.SetShader(Shader::Find("Unlit/Texture")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied afresh from base for each case, so one case's change can't leak into the next.
        auto copy = std::make_shared<Material>(*base);
        c.change(*copy);
        GameObject* a = MakeMeshObject("a", cube, base, {-1, 0, 2});
        GameObject* b = MakeMeshObject("b", cube, copy, {1, 0, 4});
        EXPECT_EQ(copy->DrawsLike(*base), c.together);
        // Asked both ways round, since a property that only one material has must be noticed from
        // either side.
        EXPECT_EQ(base->DrawsLike(*copy), c.together);
        for (bool merge : {true, false}) {
            DrawQueue::mergesAlikeMaterials = merge;
            DrawQueue queue;
            queue.Build(*camera, DrawQueue::Cull(*camera, Renderer::all()));
            // Switched back before the ASSERT below, which leaves the test on failure and would
            // otherwise leave merging off for later tests.
            DrawQueue::mergesAlikeMaterials = true;
            ASSERT_EQ(queue.items().size(), 2u);
            // With merging off even a plain copy gets its own group, because the two parts then
            // hold different material objects.
            EXPECT_EQ(queue.items()[0].group == queue.items()[1].group, merge && c.together) << "merging " << merge;
            // Each part keeps its own material on its item.
            for (const DrawItem& item : queue.items())
                EXPECT_EQ(item.material, item.renderer->gameObject() == a ? base.get() : copy.get());
        }
        // The queue is built from all live renderers, so leftovers would give the next case four
        // items instead of two.
        Object::DestroyImmediate(a);
        Object::DestroyImmediate(b);
    }
}
