/*
 * Checks the terrain's heights, collider surface, layer weights and choice of active terrain on a
 * small landscape built from a known formula. MakeTerrain fills in heights and layers first and
 * adds the collider last. The tests then compare two routes to one answer, such as a ray cast with
 * SampleHeight, or a single weight with a block read. Sampled heights are relative to the
 * terrain's base, so world comparisons add its y of 2.
 */
#include <cmath>
#include <functional>

#include "platform/physics/Physics.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"
#include "support/PhysicsTestScene.h"

namespace {

constexpr float kStep = 0.02f;

class TerrainTest : public EngineTest {
protected:
    // 100 x 100 m from (-50, 2, -50), 17 samples a side, a ramp along x and a bump along z.
    Terrain* MakeTerrain() {
        GameObject* object = GameObject::Create("Terrain");
        object->layer = kTrackLayer;
        object->transform()->SetPosition(Vector3(-50, 2, -50));
        Terrain* terrain = object->AddComponent<Terrain>();
        terrain->size = Vector3(100, 20, 100);
        const int n = 17;
        // Sample (x, z) sits at z * 17 + x, so swapping the two would run the ramp along the wrong
        // axis. Values are fractions of size.y: the top of the ramp in row 0 is 0.25 + 0.1 = 0.35,
        // or 7 m above the base.
        std::vector<float> heights(n * n);
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) heights[z * n + x] = 0.25f * x / (n - 1) + 0.05f * std::sin(z * 0.7f) + 0.1f;
        terrain->SetHeights(n, heights);
        terrain->terrainLayers = {{"grass", "grass_tex"}, {"dirt", "dirt_tex"}, {"sand", "sand_tex"}};
        terrain->ResizeAlphamaps(8, 4);
        object->AddComponent<TerrainCollider>()->SetSharedMaterial(Grass());
        return terrain;
    }
};

TEST_F(TerrainTest, SampledHeightMatchesTheColliderSurface) {
    Terrain* terrain = MakeTerrain();
    EXPECT_EQ(Terrain::activeTerrain(), terrain);
    const Vector3 points[] = {{0, 0, 0}, {-49, 0, -49}, {12.3f, 0, -31.7f}, {44.4f, 0, 3.1f}, {-7.5f, 0, 28.9f}};
    for (const Vector3& point : points) {
        RaycastHit hit;
        // The ray starts 100 m up, clear of the highest possible ground at 2 + 20 * 0.4 = 10 m.
        ASSERT_TRUE(Physics::Raycast(point + Vector3(0, 100, 0), Vector3::down, hit)) << point.ToString();
        EXPECT_NEAR(hit.point.y, 2 + terrain->SampleHeight(point), 1e-3f) << point.ToString();
        EXPECT_EQ(hit.collider, terrain->GetComponent<TerrainCollider>());
        EXPECT_GT(hit.normal.y, 0.9f);
    }
    EXPECT_NEAR(terrain->SampleHeight(Vector3(-50, 0, -50)), 20 * 0.1f, 1e-4f) << "the corner sample";
    EXPECT_NEAR(terrain->SampleHeight(Vector3(500, 0, -50)), 20 * 0.35f, 1e-4f) << "clamped to the edge";
}

TEST_F(TerrainTest, BodiesComeToRestOnTheTerrain) {
    Terrain* terrain = MakeTerrain();
    GameObject* box = MakeBox("Box", Vector3(10, 20, 10), Vector3::one, 5);
    RunSeconds(4, kStep);
    Vector3 rest = box->transform()->position();
    // Sampled where the box ended up, so sliding downhill does no harm. The 0.5 is half the box's
    // edge, and the tolerance leaves room for its tilt on the slope.
    EXPECT_NEAR(rest.y, 2 + terrain->SampleHeight(rest) + 0.5f, 0.15f);
}

TEST_F(TerrainTest, AlphamapWeightsAreNormalisedAndReadBackByBlock) {
    Terrain* terrain = MakeTerrain();
    EXPECT_EQ(terrain->alphamapLayers(), 3);
    std::vector<float> fresh = terrain->GetAlphamaps(0, 0, 1, 1);
    EXPECT_EQ(fresh, (std::vector<float>{1, 0, 0})) << "new maps are all the first layer";

    // Two cells: one painted 3:1 dirt over sand, one left unpainted.
    terrain->SetAlphamaps(5, 2, 2, 1, {0, 3, 1, 0, 0, 0});
    // Weights are divided by their sum within the cell, so 0, 3, 1 reads back as 0, 0.75, 0.25. A
    // cell with sum 0 has to stay at zero.
    std::vector<float> block = terrain->GetAlphamaps(5, 2, 2, 1);
    ASSERT_EQ(block.size(), 6u);
    EXPECT_FLOAT_EQ(block[0], 0);
    EXPECT_FLOAT_EQ(block[1], 0.75f);
    EXPECT_FLOAT_EQ(block[2], 0.25f);
    EXPECT_EQ(std::vector<float>(block.begin() + 3, block.end()), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(terrain->GetAlphamaps(50, 2, 1, 1), terrain->GetAlphamaps(7, 2, 1, 1)) << "clamped to the edge";

    // The surface lookup of the wheels: world position -> cell.
    Vector3 world(-50 + 5.5f / 8 * 100, 0, -50 + 2.5f / 4 * 100);
    // Here (18.75 + 50) / 100 * 8 = 5.5 gives cell 5 and (12.5 + 50) / 100 * 4 = 2.5 gives cell 2,
    // the painted one. The cast cuts towards zero, which is rounding down only for points that are
    // not below the terrain's low corner.
    int cx = static_cast<int>((world.x - terrain->GetPosition().x) / terrain->size.x * terrain->alphamapWidth);
    int cz = static_cast<int>((world.z - terrain->GetPosition().z) / terrain->size.z * terrain->alphamapHeight);
    std::vector<float> under = terrain->GetAlphamaps(cx, cz, 1, 1);
    EXPECT_EQ(terrain->terrainLayers[1].name, "dirt");
    EXPECT_FLOAT_EQ(under[1], 0.75f);
}

// The single weight is the block read's, cell by cell, off the map on every side, and on maps not yet
// sized to the layers (where every cell reads as the first layer).
TEST_F(TerrainTest, ASingleWeightMatchesTheBlockRead) {
    Terrain* terrain = MakeTerrain();
    // The values cycle through 0, 2, 4, 1, 3, so neighbouring cells differ and no cell sums to 0.
    terrain->SetAlphamaps(0, 0, 8, 4, [] {
        std::vector<float> weights;
        for (int i = 0; i < 8 * 4 * 3; ++i) weights.push_back(static_cast<float>((i * 7) % 5));
        return weights;
    }());
    struct Case {
        const char* what;
        std::function<void()> setUp;
    };
    // The set-ups change one shared terrain and are not undone, so order counts: the case without
    // layers still has the five-float maps of the case before it.
    const Case cases[] = {
        {"painted", [] {}},
        {"unsized", [&] { terrain->alphamaps.resize(5); }},
        {"no layers", [&] { terrain->terrainLayers.clear(); }},
    };
    for (const Case& c : cases) {
        c.setUp();
        for (int z = -2; z <= terrain->alphamapHeight + 1; ++z)
            for (int x = -2; x <= terrain->alphamapWidth + 1; ++x) {
                const std::vector<float> block = terrain->GetAlphamaps(x, z, 1, 1);
                ASSERT_EQ(block.size(), static_cast<size_t>(terrain->alphamapLayers())) << c.what;
                // Layers -1 and alphamapLayers() lie just outside the range and must read as 0;
                // inRange also keeps them from indexing block.
                for (int layer = -1; layer <= terrain->alphamapLayers(); ++layer) {
                    const bool inRange = layer >= 0 && layer < terrain->alphamapLayers();
                    EXPECT_EQ(terrain->GetAlphamap(x, z, layer), inRange ? block[static_cast<size_t>(layer)] : 0.0f)
                        << c.what << " at " << x << ", " << z << " layer " << layer;
                }
            }
    }
}

TEST_F(TerrainTest, ActiveTerrainIsTheFirstEnabledOne) {
    // Holds only if no terrain is left over from an earlier test.
    EXPECT_EQ(Terrain::activeTerrain(), nullptr);
    Terrain* first = MakeTerrain();
    Terrain* second = MakeTerrain();
    EXPECT_EQ(Terrain::activeTerrain(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Terrain::activeTerrain(), second);
}

}  // namespace
