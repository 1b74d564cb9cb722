/*
 * Checks car bodies first as bare meshes and then as they stand in the loaded race. The mesh test
 * builds the fine and coarse shells and cabins for four styles and holds them to a unit box, a
 * closed surface, a triangle budget and a falling nose. The scene test inspects the shadow set-up
 * of the bodies it finds, then puts its own main camera at chosen distances from the selected car
 * to drive the change of look. Its order matters: the detailed shell is remembered before the
 * camera moves and compared again at the end.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "content/VehicleBody.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "shell/GamePlayHandler.h"
#include "support/EngineTest.h"

namespace {

TEST(VehicleBody, ShellsAndCabinsFillTheirBoxWithTheirShapeByStyle) {
    for (BodyStyle style : {BodyStyle::Car, BodyStyle::SportsCar, BodyStyle::Truck, BodyStyle::Motorbike}) {
        SCOPED_TRACE(static_cast<int>(style));
        auto shell = VehicleBody::ShellMesh(style, 0.4f, 0.2f);
        auto cabin = VehicleBody::CabinMesh(style);
        auto coarseShell = VehicleBody::ShellMesh(style, 0.4f, 0.2f, {}, true);
        auto coarseCabin = VehicleBody::CabinMesh(style, true);
        // Multiplying the coarse count keeps integer division out of the comparison: a shell of
        // 900 indices allows a coarse one of up to 300.
        EXPECT_LE(coarseShell->indexCount() * 3, shell->indexCount());
        EXPECT_LE(coarseCabin->indexCount() * 3, cabin->indexCount());
        for (const auto& mesh : {shell, cabin, coarseShell, coarseCabin}) {
            // An empty mesh would pass the vertex and edge loops below without a single check, so
            // the test stops here.
            ASSERT_FALSE(mesh->vertices.empty());
            for (const Vector3& v : mesh->vertices) {
                // The box is centred on the origin, so each coordinate runs from -0.5 to 0.5; the
                // extra 1e-4 absorbs float rounding.
                EXPECT_LE(std::abs(v.x), 0.5f + 1e-4f);
                EXPECT_LE(std::abs(v.y), 0.5f + 1e-4f);
                EXPECT_LE(std::abs(v.z), 0.5f + 1e-4f);
            }
            EXPECT_EQ(mesh->normals.size(), mesh->vertices.size());
            // Closed: every edge is shared by exactly two triangles.
            std::multiset<std::pair<int, int>> edges;
            const std::vector<int> tris = mesh->triangles();
            for (size_t t = 0; t < tris.size(); t += 3)
                for (int e = 0; e < 3; ++e) {
                    // The remainder closes the triangle: for e = 2 the third corner pairs with the
                    // first.
                    int a = tris[t + e], b = tris[t + (e + 1) % 3];
                    // Smaller index first, because neighbouring triangles may walk their common
                    // edge in opposite directions: 7-3 and 3-7 both count as 3-7.
                    edges.insert({std::min(a, b), std::max(a, b)});
                }
            // Edges are matched by vertex index, not by position. A seam with doubled vertices
            // would count one triangle on each side and fail, even if it looked closed.
            for (const auto& edge : edges) EXPECT_EQ(edges.count(edge), 2u);
            EXPECT_LT(tris.size() / 3, 700u) << "cheap enough for twenty on screen";
        }
        // The bonnet drops toward the nose: the top of the shell near the front is lower than amidships.
        float topMiddle = -1, topNose = -1;
        // Both maxima start at -1, below the box's floor at -0.5, so the first vertex found in a
        // band replaces the start value.
        for (const Vector3& v : shell->vertices) {
            if (std::abs(v.z) < 0.05f) topMiddle = std::max(topMiddle, v.y);
            if (v.z > 0.49f) topNose = std::max(topNose, v.y);
        }
        // Measured in box heights: with the middle at 0.5 the nose must stay under 0.25.
        EXPECT_GT(topMiddle - topNose, 0.25f);
    }
}

TEST_F(EngineTest, EveryCarOfTheRaceHasItsOwnBodyAndFarOnesTurnCoarseThenToBoxes) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(3.5f);  // past the opening cut-scene, when the race cameras and the music take over
    std::set<std::tuple<int, float, float>> shapes;
    int bodies = 0;
    for (VehicleBody* body : Object::FindObjectsOfType<VehicleBody>()) {
        ++bodies;
        // Bodies with equal style and drops collapse into one entry, so the size of the set counts
        // distinct shapes.
        shapes.insert({static_cast<int>(body->style), body->noseDrop, body->tailDrop});
        ASSERT_TRUE(body->shell && body->cabin) << body->gameObject()->name;
        // The box look uses this one shared mesh, so comparing pointers is enough to tell that no
        // body has turned into a box yet.
        EXPECT_NE(body->shell->mesh, Mesh::Primitive("Cube"));
        // The shell's shadow comes from a coarse stand-in in the same place; the shell itself casts none.
        auto* look = body->shell->GetComponent<MeshRenderer>();
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->shadowCastingMode, ShadowCastingMode::Off);
        Transform* standIn = body->shell->transform()->Find(body->shell->gameObject()->name + " Shadow");
        ASSERT_NE(standIn, nullptr) << body->gameObject()->name;
        auto* caster = standIn->gameObject()->GetComponent<MeshRenderer>();
        auto* casterShape = standIn->gameObject()->GetComponent<MeshFilter>();
        ASSERT_TRUE(caster && casterShape && casterShape->mesh);
        EXPECT_EQ(caster->shadowCastingMode, ShadowCastingMode::ShadowsOnly);
        EXPECT_EQ(standIn->localPosition(), Vector3::zero);
        EXPECT_LT(casterShape->mesh->indexCount() * 3, body->shell->mesh->indexCount());
        // A rim sits inside its tyre, whose shadow covers the rim's to within a texel: the rim casts none.
        int rims = 0;
        for (MeshRenderer* part : body->GetComponentsInChildren<MeshRenderer>()) {
            if (part->gameObject()->name != "Rim") continue;
            ++rims;
            EXPECT_EQ(part->shadowCastingMode, ShadowCastingMode::Off);
            // The tyre is looked up beside the rim, under the same parent.
            Transform* tyre = part->transform()->parent()->Find("Tyre");
            ASSERT_NE(tyre, nullptr);
            auto* tyreLook = tyre->gameObject()->GetComponent<MeshRenderer>();
            EXPECT_EQ(tyreLook->shadowCastingMode, ShadowCastingMode::On);
            Bounds rim = part->bounds(), outer = tyreLook->bounds();
            for (int axis = 0; axis < 3; ++axis) {
                // The rim's box must lie within the tyre's on each axis, give or take 0.02: a tyre
                // reaching to 0.30 allows a rim up to 0.32.
                EXPECT_GE(rim.min()[axis], outer.min()[axis] - 0.02f);
                EXPECT_LE(rim.max()[axis], outer.max()[axis] + 0.02f);
            }
        }
        // Without this count a body with no part named "Rim" would skip the checks above and pass.
        EXPECT_GE(rims, 2);
    }
    EXPECT_GE(bodies, 3) << "the active garage car and the opponents";
    EXPECT_GE(shapes.size(), 2u) << "not one body for all";

    ASSERT_NE(GamePlayHandler::Instance.get(), nullptr);
    GameObject* car = GamePlayHandler::Instance->SelectedPlayer();
    auto* body = car->GetComponent<VehicleBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->detailed());
    // Holding the pointer keeps the mesh alive while the body shows its other looks, and gives the
    // last check something to compare with.
    std::shared_ptr<Mesh> detailedShell = body->shell->mesh;
    Camera* eye = Camera::main();
    ASSERT_NE(eye, nullptr);
    // The scene's camera goes off first, so that the new one, tagged MainCamera, is the only
    // candidate left of these two.
    eye->gameObject()->SetActive(false);
    GameObject* far = GameObject::Create("Far Eye");
    far->tag = "MainCamera";
    far->AddComponent<Camera>();
    // The offset runs along z alone, so the eye starts exactly 20 units beyond the distance for
    // boxes.
    far->transform()->SetPosition(car->transform()->position() + Vector3(0, 0, body->lodDistance + 20));
    Step(1);
    EXPECT_FALSE(body->detailed());
    EXPECT_EQ(body->shell->mesh, Mesh::Primitive("Cube"));
    // Midway between the two thresholds: if they were 40 and 100, the eye would stand at 70, too
    // far for detail and too near for boxes.
    far->transform()->SetPosition(car->transform()->position() +
                                  Vector3(0, 0, (body->detailDistance + body->lodDistance) * 0.5f));
    Step(1);
    EXPECT_EQ(body->look(), VehicleBody::Look::Coarse);
    EXPECT_NE(body->shell->mesh, Mesh::Primitive("Cube"));
    EXPECT_LT(body->shell->mesh->indexCount() * 3, detailedShell->indexCount()) << "a quarter of the triangles";
    // About 8.2 units away, the root of 2 * 2 + 8 * 8, which must count as close.
    far->transform()->SetPosition(car->transform()->position() + Vector3(0, 2, 8));
    Step(1);
    EXPECT_TRUE(body->detailed());
    // The same pointer as before, not merely an equal shape: coming near again brings back the
    // earlier mesh.
    EXPECT_EQ(body->shell->mesh, detailedShell);
}

}  // namespace
