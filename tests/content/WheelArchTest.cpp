/*
 * Checks that arches handed to ShellMesh lift the shell's underside over the wheels. Both tests
 * measure with UndersideAt, which snaps to the nearest row of vertices and takes its lowest point.
 * The first compares plain and arched shells for hand-made arches in the unit box; the second
 * takes the selected car of the loaded race and compares in world space, where wheel radius and
 * shell height share a scale.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "content/VehicleBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "shell/GamePlayHandler.h"
#include "support/EngineTest.h"

namespace {

// The lowest point of the shell's underside (away from the flanks, where the lips are) at the station
// nearest to z.
float UndersideAt(const Mesh& mesh, float z) {
    // Starts far outside the unit box so that the first vertex away from the flanks wins. The z
    // asked for is then replaced by that of a real row: with rows at 0.30 and 0.34, asking for
    // 0.31 measures at 0.30.
    float station = 10;
    for (const Vector3& v : mesh.vertices)
        if (std::abs(v.x) < 0.4f && std::abs(v.z - z) < std::abs(station - z)) station = v.z;
    // Above the box's roof at 0.5, so a vertex of the row lowers it; with no vertex inside the x
    // limit the result stays 1.
    float low = 1;
    for (const Vector3& v : mesh.vertices)
        if (std::abs(v.z - station) < 1e-4f && std::abs(v.x) < 0.4f) low = std::min(low, v.y);
    return low;
}

TEST(WheelArch, TheShellCurvesUpOverEachWheelAndALipOutlinesTheArchOnBothFlanks) {
    // A saloon's axles and a truck's, in the shell's unit box (the wheel centre near the box's floor).
    struct Case {
        const char* what;
        BodyStyle style;
        std::vector<WheelArch> arches;
    };
    // A round wheel becomes an ellipse here, because the unit box is stretched differently along
    // its length and height: the car's wheel takes 0.081 one way and 0.68 the other.
    const Case cases[] = {
        {"car", BodyStyle::Car, {{0.32f, -0.5f, 0.081f, 0.68f}, {-0.32f, -0.5f, 0.081f, 0.68f}}},
        {"truck", BodyStyle::Truck, {{0.3f, -0.6f, 0.07f, 0.5f}, {-0.28f, -0.6f, 0.07f, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto plain = VehicleBody::ShellMesh(c.style, 0.4f, 0.2f);
        auto arched = VehicleBody::ShellMesh(c.style, 0.4f, 0.2f, c.arches);
        EXPECT_NEAR(UndersideAt(*arched, 0), -0.5f, 0.01f) << "between the axles the floor stays";
        for (const WheelArch& arch : c.arches) {
            // For the car -0.5 + 0.68 = 0.18, for the truck -0.6 + 0.5 = -0.1.
            const float tyreTop = arch.y + arch.radiusY;
            EXPECT_NEAR(UndersideAt(*plain, arch.z), -0.5f, 0.05f) << "without arches the tyre is boxed in";
            float over = UndersideAt(*arched, arch.z);
            // The bar is capped at the middle of the box: 0 for the car, whose tyre top is 0.18,
            // and -0.1 for the truck.
            EXPECT_GT(over, std::min(tyreTop, 0.0f)) << "over the wheel the edge stands clear of the tyre";
            EXPECT_GT(over, -0.5f + 0.3f);
            // Half-way along the arch it is lower than at its crown: a curve, not a step.
            float shoulder = UndersideAt(*arched, arch.z + arch.radiusZ * 0.75f);
            EXPECT_LT(shoulder, over - 0.05f);
            EXPECT_GT(shoulder, -0.5f + 0.05f);
            // Multiplying x by the side mirrors the left flank onto the right, so one comparison
            // serves both.
            for (float side : {-1.0f, 1.0f}) {
                int lip = 0;
                for (const Vector3& v : arched->vertices)
                    if (v.x * side >= 0.469f && std::abs(v.z - arch.z) < arch.radiusZ * 1.3f && v.y > tyreTop) ++lip;
                EXPECT_GE(lip, 4) << "a lip over the tyre on side " << side;
            }
        }
        // The lips count too: they may stand out from the flank but not from the box.
        for (const Vector3& v : arched->vertices) {
            EXPECT_LE(std::abs(v.x), 0.5f + 1e-4f);
            EXPECT_LE(std::abs(v.y), 0.5f + 1e-4f);
            EXPECT_LE(std::abs(v.z), 0.5f + 1e-4f);
        }
        EXPECT_EQ(arched->normals.size(), arched->vertices.size());
        EXPECT_EQ(arched->subMeshCount(), 1) << "one draw for the shell, arches included";
    }
}

TEST_F(EngineTest, TheShippedCarsHaveAnArchOverEveryAxle) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(0.5f);
    GameObject* car = GamePlayHandler::Instance->SelectedPlayer();
    ASSERT_NE(car, nullptr);
    auto* body = car->GetComponent<VehicleBody>();
    ASSERT_TRUE(body && body->shell);
    Transform* shell = body->shell->transform();
    // Wheels on the same axle share an arch, hence two entries rather than one for each wheel.
    std::vector<WheelArch> arches = VehicleBody::ArchesFor(*shell, *car);
    EXPECT_EQ(arches.size(), 2u) << "front and rear axle";
    // The argument true takes in wheels on inactive objects as well.
    for (const WheelCollider* wheel : car->GetComponentsInChildren<WheelCollider>(true)) {
        // Over each wheel the shell's underside, in the world, is above the wheel's hub.
        const Vector3 hub = shell->InverseTransformPoint(wheel->transform()->position());
        // UndersideAt works in mesh coordinates, so the hub is brought into the shell's space
        // first.
        float over = UndersideAt(*body->shell->mesh, hub.z);
        Vector3 world = shell->TransformPoint(Vector3(0, over, hub.z));
        // With a hub at 0.35 and a radius of 0.3 the underside must be higher than 0.5.
        EXPECT_GT(world.y, wheel->transform()->position().y + wheel->radius * 0.5f) << wheel->gameObject()->name;
    }
}

}  // namespace
