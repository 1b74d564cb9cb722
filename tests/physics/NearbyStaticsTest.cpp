#include <cmath>

#include "platform/physics/CompoundBoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"
#include "support/PhysicsTestScene.h"

// Batches of short rays cast by a body answer from the cache of the static colliders near them; batches
// of long rays leave out static meshes they pass above. Either way they must meet exactly what Bullet's
// own searches meet.

namespace {

using NearbyStaticsTest = EngineTest;

TEST_F(NearbyStaticsTest, ABatchOfShortRaysMeetsMeshesAndLongCompoundsAsLoneRaysDo) {
    // A tilted grid beside a run of twelve barrier blocks, each a little higher than the last: a
    // wheel-like batch of short rays finds, ray by ray, exactly what each ray finds on its own, on
    // shared edges and faces too.
    GameObject* ground = SlopedGrid(6, 6, 0.1f, 0.05f);
    GameObject* barrier = GameObject::Create("Barrier");
    auto* blocks = barrier->AddComponent<CompoundBoxCollider>();
    for (int i = 0; i < 12; ++i)
        blocks->AddBox(Vector3(13.0f, 0.5f + 0.01f * i, 1.0f * i + 0.5f), Quaternion::identity, Vector3(1, 1, 1));

    struct Case {
        const char* label;
        std::vector<Vector3> from;  // each ray goes 2.5 m straight down
    } cases[] = {
        {"four wheels on the grid", {{3.1f, 2, 4.2f}, {4.9f, 2, 4.2f}, {3.1f, 2, 7.3f}, {4.9f, 2, 7.3f}}},
        {"wheels on grid corners and edges", {{2, 2, 2}, {4, 2, 2}, {2, 2, 4.5f}, {6, 2, 6}}},
        {"two wheels on the barrier, two on the grid",
         {{12.8f, 2, 3.2f}, {13.3f, 2, 5.7f}, {11.9f, 2, 3.2f}, {11.9f, 2, 5.7f}}},
        {"wheels over the gaps between and beyond the blocks",
         {{13, 2, 4.0f}, {13, 2, 11.9f}, {13, 2, 12.5f}, {14.1f, 2, 2}}},
        {"one wheel off the world", {{3, 2, 3}, {-5, 2, 3}}},
    };
    for (const Case& c : cases) {
        std::vector<RayQuery> rays;
        for (const Vector3& at : c.from) rays.push_back({at, Vector3::down, 2.5f});
        Physics::RaycastEach(rays);
        for (size_t k = 0; k < rays.size(); ++k) {
            RayQuery lone[] = {{c.from[k], Vector3::down, 2.5f}};
            Physics::RaycastEach(lone);
            ASSERT_EQ(rays[k].hit, lone[0].hit) << c.label << ", ray " << k;
            if (!lone[0].hit) continue;
            EXPECT_EQ(rays[k].result.collider, lone[0].result.collider) << c.label << ", ray " << k;
            EXPECT_EQ(rays[k].result.triangleIndex, lone[0].result.triangleIndex) << c.label << ", ray " << k;
            EXPECT_EQ(rays[k].result.distance, lone[0].result.distance) << c.label << ", ray " << k;
            EXPECT_EQ(rays[k].result.normal.y, lone[0].result.normal.y) << c.label << ", ray " << k;
        }
    }
    // The answers themselves: a block top and the grid under a wheel.
    RayQuery onBlock[] = {{Vector3(13, 2, 5.5f), Vector3::down, 2.5f}, {Vector3(3, 2, 3), Vector3::down, 2.5f}};
    Physics::RaycastEach(onBlock);
    ASSERT_TRUE(onBlock[0].hit && onBlock[1].hit);
    EXPECT_EQ(onBlock[0].result.collider, blocks);
    EXPECT_NEAR(onBlock[0].result.point.y, 1.05f, 1e-4f);
    EXPECT_EQ(onBlock[1].result.collider->gameObject(), ground);
    EXPECT_NEAR(onBlock[1].result.point.y, 0.15f + 0.075f, 1e-4f);
}

TEST_F(NearbyStaticsTest, ABodysShortRaysMeetWhatUncachedRaysMeetAsItMovesAndTheTrackChanges) {
    // A body's short rays remember the static colliders round them (and leave out the terrain where they
    // pass above it); rays from nowhere in particular search afresh. Both must give the same answers,
    // to the last bit, wherever the body goes and whatever happens to the track meanwhile.
    GameObject* ground = SlopedGrid(10, 20, 0.04f, 0.02f);
    GameObject* barrier = GameObject::Create("Barrier");
    auto* blocks = barrier->AddComponent<CompoundBoxCollider>();
    for (int i = 0; i < 40; ++i)
        blocks->AddBox(Vector3(21, 0.5f + 0.01f * i, 1.0f * i + 0.5f), Quaternion::identity, Vector3(1, 1, 1));
    // Rolling ground round and under it all, above the grid in places and below it in others.
    GameObject* hills = GameObject::Create("Hills");
    hills->transform()->SetPosition(Vector3(-2, -0.3f, -2));
    Terrain* terrain = hills->AddComponent<Terrain>();
    terrain->size = Vector3(26, 1.2f, 44);
    const int samples = 23;
    std::vector<float> heights(samples * samples);
    for (int z = 0; z < samples; ++z)
        for (int x = 0; x < samples; ++x)
            heights[z * samples + x] = 0.25f + 0.2f * std::sin(0.9f * x) * std::cos(0.7f * z);
    terrain->SetHeights(samples, heights);
    hills->AddComponent<TerrainCollider>();
    GameObject* car = MakeBox("Car", Vector3(0, 30, 0), Vector3::one, 1000);
    Rigidbody* body = car->GetComponent<Rigidbody>();
    body->SetIsKinematic(true);
    // Let the broadphase settle its static tree, which is when the remembered pieces come into play.
    RunSeconds(1, 0.02f);

    // Four wheels' rays round `centre`, each 2.5 m straight down, and the answers both ways.
    auto compare = [&](const Vector3& centre, const char* label) -> std::vector<RayQuery> {
        std::vector<RayQuery> cached, fresh;
        for (Vector3 offset :
             {Vector3(-0.8f, 2, 1.3f), Vector3(0.8f, 2, 1.3f), Vector3(-0.8f, 2, -1.3f), Vector3(0.8f, 2, -1.3f)}) {
            cached.push_back({centre + offset, Vector3::down, 2.5f});
            fresh.push_back({centre + offset, Vector3::down, 2.5f});
        }
        Physics::RaycastEach(cached, body, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal,
                             RayTargets::Static);
        Physics::RaycastEach(fresh, nullptr, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal,
                             RayTargets::Static);
        for (size_t k = 0; k < cached.size(); ++k) {
            EXPECT_EQ(cached[k].hit, fresh[k].hit) << label << ", ray " << k;
            if (!fresh[k].hit || !cached[k].hit) continue;
            EXPECT_EQ(cached[k].result.collider, fresh[k].result.collider) << label << ", ray " << k;
            EXPECT_EQ(cached[k].result.triangleIndex, fresh[k].result.triangleIndex) << label << ", ray " << k;
            EXPECT_EQ(cached[k].result.distance, fresh[k].result.distance) << label << ", ray " << k;
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_EQ(cached[k].result.normal[axis], fresh[k].result.normal[axis]) << label << ", ray " << k;
                EXPECT_EQ(cached[k].result.point[axis], fresh[k].result.point[axis]) << label << ", ray " << k;
            }
        }
        return cached;
    };

    // Along the grid in small steps (the remembered pieces serve several batches), over grid edges
    // and corners, onto the barrier blocks and far past where the pieces were first gathered.
    for (float z = 2; z < 38; z += 0.37f) compare(Vector3(6.2f, 0, z), "driving up the grid");
    for (float x = 2; x < 22; x += 0.5f) compare(Vector3(x, 0, 20), "crossing onto the barrier");
    compare(Vector3(4, 0, 4.7f), "on grid corners");
    // Wheels a hair inside, on and outside the grid's outer edges, where a wheel's ray lies beside all
    // the remembered triangles or just reaches the outermost.
    for (float off : {-0.004f, -0.0004f, 0.0f, 0.0003f, 0.002f}) {
        compare(Vector3(0.8f + off, 0, 10), "on the grid's low x edge");
        compare(Vector3(19.2f + off, 0, 10), "on the grid's high x edge");
        compare(Vector3(6, 0, 1.3f + off), "on the grid's low z edge");
        compare(Vector3(0.8f + off, 0, 1.3f + off), "on the grid's corner");
    }
    auto onBarrier = compare(Vector3(21.8f, 0, 12.2f), "on the barrier");
    ASSERT_TRUE(onBarrier[0].hit);
    EXPECT_EQ(onBarrier[0].result.collider, blocks);

    // A fast body's remembered region reaches ahead of it: rays ahead of where it was gathered, behind,
    // and after the body turns round meet what fresh rays meet.
    body->SetIsKinematic(false);
    body->useGravity = false;
    body->SetVelocity(Vector3(0, 0, 45));
    for (float z = 2; z < 38; z += 0.9f) compare(Vector3(6.2f, 0, z), "fast up the grid");
    for (float z = 20; z > 10; z -= 0.9f) compare(Vector3(6.2f, 0, z), "backing against the way it is going");
    body->SetVelocity(Vector3(30, 0, -45));
    for (float z = 38; z > 2; z -= 0.9f) compare(Vector3(2 + (38 - z) * 0.5f, 0, z), "fast down and across");
    body->SetIsKinematic(true);

    // The track changes under a body that has not moved: its remembered pieces must not answer.
    // (Rays see a moved collider from the next frame on.)
    barrier->transform()->SetPosition(Vector3(-6, 0.5f, 0));
    Step(1, 0.02f);
    auto moved = compare(Vector3(15.8f, 0, 12.2f), "barrier moved under the rays");
    ASSERT_TRUE(moved[0].hit);
    EXPECT_EQ(moved[0].result.collider, blocks);
    EXPECT_NEAR(moved[0].result.point.y, 1.5f + 0.13f, 1e-4f) << "block 13, raised by the move";
    onBarrier = compare(Vector3(21.8f, 0, 12.2f), "where the barrier was");
    ASSERT_TRUE(onBarrier[0].hit);
    EXPECT_EQ(onBarrier[0].result.collider->gameObject(), hills);

    GameObject* crate = GameObject::Create("Crate");
    crate->transform()->SetPosition(Vector3(5.2f, 0.75f, 8.7f));
    crate->AddComponent<BoxCollider>();
    auto added = compare(Vector3(6, 0, 10), "a crate added under a wheel");
    ASSERT_TRUE(added[2].hit);
    EXPECT_EQ(added[2].result.collider->gameObject(), crate);
    RunSeconds(1, 0.02f);
    compare(Vector3(6, 0, 10), "the crate settled into the static tree");
    crate->GetComponent<BoxCollider>()->SetEnabled(false);
    auto removed = compare(Vector3(6, 0, 10), "the crate switched off");
    ASSERT_TRUE(removed[2].hit);
    EXPECT_EQ(removed[2].result.collider->gameObject(), ground);
}

TEST_F(NearbyStaticsTest, LongRaysOverAStaticMeshMeetWhatBulletsOwnRayMeets) {
    // A flat 40 m square with one 2 m spike in it. Batched rays leave out a mesh they pass above; a
    // lone ray always searches it. Rays over the top, grazing the spike and coming down onto the
    // ground must agree exactly, and again once the mesh has been lifted under them.
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    for (int z = 0; z <= 10; ++z)
        for (int x = 0; x <= 10; ++x) vertices.emplace_back(4.0f * x, x == 5 && z == 5 ? 2.0f : 0.0f, 4.0f * z);
    for (int z = 0; z < 10; ++z)
        for (int x = 0; x < 10; ++x) {
            int a = z * 11 + x;
            triangles.insert(triangles.end(), {a, a + 11, a + 1, a + 1, a + 11, a + 12});
        }
    GameObject* ground = GameObject::Create("Ground");
    auto* mesh = ground->AddComponent<MeshCollider>();
    mesh->SetMesh(vertices, triangles);
    struct Case {
        const char* label;
        Vector3 from, direction;
        float length;
    } cases[] = {
        {"high over everything", {1, 3.5f, 20}, {1, 0, 0}, 38},
        {"just over the spike", {1, 2.1f, 20}, {1, 0, 0}, 38},
        {"through the spike", {1, 1.9f, 20}, {1, 0, 0}, 38},
        {"through the spike, diagonally", {2, 1.5f, 2}, {1, 0, 1}, 50},
        {"down onto the ground", {2, 3, 2}, {1, -0.2f, 0.5f}, 30},
        {"stopping short of the spike", {1, 1.9f, 20}, {1, 0, 0}, 15},
    };
    auto compare = [&](const char* when) -> std::vector<RayQuery> {
        std::vector<RayQuery> batch;
        for (const Case& c : cases) batch.push_back({c.from, c.direction, c.length});
        Physics::RaycastEach(batch);
        for (size_t k = 0; k < batch.size(); ++k) {
            RaycastHit lone;
            const bool hit = Physics::Raycast(cases[k].from, cases[k].direction, lone, cases[k].length);
            EXPECT_EQ(batch[k].hit, hit) << when << ": " << cases[k].label;
            if (!hit || !batch[k].hit) continue;
            EXPECT_EQ(batch[k].result.triangleIndex, lone.triangleIndex) << when << ": " << cases[k].label;
            EXPECT_EQ(batch[k].result.distance, lone.distance) << when << ": " << cases[k].label;
            EXPECT_EQ(batch[k].result.normal.x, lone.normal.x) << when << ": " << cases[k].label;
        }
        return batch;
    };
    auto flat = compare("flat");
    EXPECT_FALSE(flat[0].hit || flat[1].hit || flat[5].hit);
    EXPECT_TRUE(flat[2].hit && flat[3].hit && flat[4].hit);
    EXPECT_NEAR(flat[2].result.point.x, 20 - 0.1f * 2, 1e-3f) << "the spike's slope: 2 m up over 4 m";

    ground->transform()->SetPosition(Vector3(0, 1, 0));
    Step(1, 0.02f);
    auto lifted = compare("lifted");
    EXPECT_FALSE(lifted[0].hit);
    EXPECT_TRUE(lifted[1].hit) << "the lifted spike now reaches 3 m";
}

}  // namespace
