#include <cmath>

#include "PhysicsTestScene.h"
#include "platform/physics/CompoundBoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"

namespace {

class RaycastTest : public EngineTest {
protected:
    GameObject* Wall(const std::string& name, float z, int layer = 0, bool trigger = false) {
        GameObject* wall = GameObject::Create(name);
        wall->layer = layer;
        wall->transform()->SetPosition(Vector3(0, 1, z));
        auto* box = wall->AddComponent<BoxCollider>();
        box->size = Vector3(4, 2, 0.2f);
        box->isTrigger = trigger;
        return wall;
    }
    // A mesh "Ground" of columns x rows cells 2 m square, from the origin along +x and +z, rising by
    // `riseX` and `riseZ` a cell.
    GameObject* SlopedGrid(int columns, int rows, float riseX, float riseZ) {
        std::vector<Vector3> vertices;
        std::vector<int> triangles;
        for (int z = 0; z <= rows; ++z)
            for (int x = 0; x <= columns; ++x) vertices.emplace_back(2.0f * x, riseX * x + riseZ * z, 2.0f * z);
        for (int z = 0; z < rows; ++z)
            for (int x = 0; x < columns; ++x) {
                int a = z * (columns + 1) + x;
                triangles.insert(triangles.end(), {a, a + columns + 1, a + 1, a + 1, a + columns + 1, a + columns + 2});
            }
        GameObject* ground = GameObject::Create("Ground");
        ground->AddComponent<MeshCollider>()->SetMesh(vertices, triangles);
        return ground;
    }
};

TEST_F(RaycastTest, HitsTheNearestColliderAtOnceWithItsDetails) {
    Wall("Far", 20);
    GameObject* near = Wall("Near", 10);
    GameObject* crate = MakeBox("Crate", Vector3(0, 1, 15), Vector3::one, 3);
    RaycastHit hit;
    // No frame has run: the ray still sees what was just made.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 0), Vector3::forward, hit));
    EXPECT_EQ(hit.collider->gameObject(), near);
    EXPECT_EQ(hit.transform, near->transform());
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_NEAR(hit.distance, 9.9f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 9.9f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-4f);

    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 12), Vector3(0, 0, 2), hit));
    EXPECT_EQ(hit.rigidbody, crate->GetComponent<Rigidbody>());
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f) << "the direction need not be a unit vector";
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 1, 0), Vector3::forward, hit, 9.5f));
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 1, 0), Vector3::back));
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 1, 0), Vector3::zero));
}

TEST_F(RaycastTest, MasksAndTriggersChooseWhatCounts) {
    int track = ProjectSettings::NameToLayer("Track");
    int ignoreRaycast = ProjectSettings::NameToLayer("Ignore Raycast");
    ASSERT_EQ(track, 9);
    Wall("Sensor", 5, 0, true);
    Wall("Hidden", 8, ignoreRaycast);
    Wall("Road", 11, track);
    Wall("Plain", 14, 0);
    struct Case {
        const char* label;
        int mask;
        QueryTriggerInteraction triggers;
        const char* expected;  // nullptr: no hit
    } cases[] = {
        {"default layers skip triggers and Ignore Raycast", Physics::DefaultRaycastLayers,
         QueryTriggerInteraction::UseGlobal, "Road"},
        {"triggers on request", Physics::DefaultRaycastLayers, QueryTriggerInteraction::Collide, "Sensor"},
        {"all layers", Physics::AllLayers, QueryTriggerInteraction::Ignore, "Hidden"},
        {"only Default", LayerMask::GetMask({"Default"}), QueryTriggerInteraction::Ignore, "Plain"},
        {"only Water", LayerMask::GetMask({"Water"}), QueryTriggerInteraction::Collide, nullptr},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool found = Physics::Raycast(Vector3(0, 1, 0), Vector3::forward, hit, 100, c.mask, c.triggers);
        if (!c.expected) {
            EXPECT_FALSE(found) << c.label;
            continue;
        }
        ASSERT_TRUE(found) << c.label;
        EXPECT_EQ(hit.collider->gameObject()->name, c.expected) << c.label;
    }
    Physics::queriesHitTriggers = true;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 0), Vector3::forward, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "Sensor");
}

TEST_F(RaycastTest, RaycastAllListsEveryHitNearestFirst) {
    Wall("C", 30);
    Wall("A", 10);
    Wall("B", 20, 0, true);
    Wall("D", 40);
    auto hits = Physics::RaycastAll(Vector3(0, 1, 0), Vector3::forward, 35, Physics::DefaultRaycastLayers,
                                    QueryTriggerInteraction::Collide);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider->gameObject()->name, "A");
    EXPECT_EQ(hits[1].collider->gameObject()->name, "B");
    EXPECT_EQ(hits[2].collider->gameObject()->name, "C");
    EXPECT_LT(hits[0].distance, hits[1].distance);
    EXPECT_EQ(Physics::RaycastAll(Vector3(0, 1, 0), Vector3::forward, 35).size(), 2u) << "without the trigger";
}

TEST_F(RaycastTest, RaysFindTheRightColliderOfACompoundBody) {
    GameObject* racer = GameObject::Create("Racer");
    racer->AddComponent<Rigidbody>()->useGravity = false;
    for (float x : {-2.0f, 2.0f}) {
        GameObject* part = GameObject::Create(x < 0 ? "Left" : "Right");
        part->transform()->SetParent(racer->transform(), false);
        part->transform()->SetLocalPosition(Vector3(x, 0, 0));
        part->AddComponent<SphereCollider>();
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(2, 10, 0), Vector3::down, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "Right");
    EXPECT_EQ(hit.rigidbody->gameObject(), racer);
    ASSERT_TRUE(Physics::Raycast(Vector3(-2, 10, 0), Vector3::down, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "Left");
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
}

TEST_F(RaycastTest, RaycastEachFindsWhatRaycastFindsAndLooksPastTheBodyItStartsIn) {
    Wall("Ahead", 10);
    Wall("Side", 0, 0);
    GameObject::Find("Side")->transform()->SetPosition(Vector3(6, 1, 4));
    GameObject* crate = MakeBox("Crate", Vector3(0, 1, 0), Vector3(2, 2, 2), 3);
    crate->GetComponent<Rigidbody>()->useGravity = false;
    Rigidbody* own = crate->GetComponent<Rigidbody>();
    struct Case {
        const char* label;
        Vector3 origin, direction;
        float length;
        const Rigidbody* ignore;
        const char* expected;  // nullptr: no hit
    } cases[] = {
        {"from inside the ignored body to the wall ahead", Vector3(0, 1, 0), Vector3::forward, 20, own, "Ahead"},
        {"from inside, not ignored: no ray sees the box it starts in", Vector3(0, 1, 0), Vector3::forward, 20, nullptr,
         "Ahead"},
        {"too short to reach the wall", Vector3(0, 1, 0), Vector3::forward, 9, own, nullptr},
        {"nothing behind", Vector3(0, 1, 0), Vector3::back, 20, own, nullptr},
        {"no direction", Vector3(0, 1, 0), Vector3::zero, 20, own, nullptr},
        {"diagonal to the side wall", Vector3(0, 1, 0), Vector3(1, 0, 0.6f), 20, own, "Side"},
        {"from outside onto the body", Vector3(0, 1, -5), Vector3::forward, 20, nullptr, "Crate"},
        {"from outside through the ignored body", Vector3(0, 1, -5), Vector3::forward, 20, own, "Ahead"},
    };
    // One batch of the rays that ignore the crate, each checked against a ray of its own.
    std::vector<RayQuery> rays;
    for (const Case& c : cases)
        if (c.ignore) rays.push_back({c.origin, c.direction, c.length});
    Physics::RaycastEach(rays, own);
    size_t batched = 0;
    for (const Case& c : cases) {
        RayQuery single[] = {{c.origin, c.direction, c.length}};
        Physics::RaycastEach(single, c.ignore);
        for (const RayQuery* ray : {&single[0], c.ignore ? &rays[batched++] : &single[0]}) {
            if (!c.expected) {
                EXPECT_FALSE(ray->hit) << c.label;
                continue;
            }
            ASSERT_TRUE(ray->hit) << c.label;
            EXPECT_EQ(ray->result.collider->gameObject()->name, c.expected) << c.label;
            if (c.ignore) continue;
            RaycastHit plain;
            ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, plain, c.length)) << c.label;
            EXPECT_EQ(plain.collider, ray->result.collider) << c.label;
            EXPECT_NEAR(plain.distance, ray->result.distance, 1e-4f) << c.label;
            EXPECT_NEAR(plain.normal.z, ray->result.normal.z, 1e-4f) << c.label;
        }
    }
    RaycastHit ahead;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 2), Vector3::forward, ahead, 20));
    EXPECT_NEAR(rays[0].result.distance, ahead.distance + 2, 1e-3f);
    EXPECT_NEAR(rays[0].result.point.z, 9.9f, 1e-3f);
    EXPECT_NEAR(rays.back().result.distance, 14.9f, 1e-3f) << "the ignored body does not shorten the ray";
}

TEST_F(RaycastTest, RaycastEachLooksAtTheStillWorldOrAtBodiesOnly) {
    Wall("Wall", 10);
    MakeBox("Crate", Vector3(0, 1, 5), Vector3::one, 3)->GetComponent<Rigidbody>()->useGravity = false;
    struct Case {
        RayTargets targets;
        const char* expected;
    } cases[] = {{RayTargets::All, "Crate"}, {RayTargets::Static, "Wall"}, {RayTargets::Bodies, "Crate"}};
    for (const Case& c : cases) {
        RayQuery rays[] = {{Vector3(0, 1, 0), Vector3::forward, 20}, {Vector3(0, 1, 7), Vector3::forward, 20}};
        Physics::RaycastEach(rays, nullptr, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal,
                             c.targets);
        ASSERT_TRUE(rays[0].hit) << c.expected;
        EXPECT_EQ(rays[0].result.collider->gameObject()->name, c.expected);
        EXPECT_EQ(rays[1].hit, c.targets != RayTargets::Bodies) << "past the crate only the wall is left";
    }
}

TEST_F(RaycastTest, RaycastEachMeetsMeshTrianglesAsRaycastDoesForShortAndLongRays) {
    // A 4 x 4 grid of 2 m squares, tilted a little so that no two triangles lie at one height.
    GameObject* ground = SlopedGrid(4, 4, 0.1f, 0.05f);
    ground->transform()->SetPosition(Vector3(-4, 0, -4));
    for (float length : {1.5f, 12.0f})
        for (Vector3 at : {Vector3(0.3f, 1, 0.7f), Vector3(-3.1f, 1, 2.9f), Vector3(3.5f, 1, -3.5f)}) {
            RayQuery ray[] = {{at, Vector3::down, length}};
            Physics::RaycastEach(ray);
            RaycastHit plain;
            ASSERT_TRUE(Physics::Raycast(at, Vector3::down, plain, length)) << at.x << ", " << at.z;
            ASSERT_TRUE(ray[0].hit) << at.x << ", " << at.z;
            EXPECT_EQ(ray[0].result.triangleIndex, plain.triangleIndex) << length;
            EXPECT_FLOAT_EQ(ray[0].result.distance, plain.distance) << length;
            EXPECT_NEAR(ray[0].result.normal.y, plain.normal.y, 1e-6f) << length;
        }
    RayQuery tooShort[] = {{Vector3(0, 1, 0), Vector3::down, 0.5f}};
    Physics::RaycastEach(tooShort);
    EXPECT_FALSE(tooShort[0].hit);
}

TEST_F(RaycastTest, ABatchOfShortRaysMeetsMeshesAndLongCompoundsAsLoneRaysDo) {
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

TEST_F(RaycastTest, ABodysShortRaysMeetWhatUncachedRaysMeetAsItMovesAndTheTrackChanges) {
    // A body's short rays remember the still pieces round them (and leave out the terrain where they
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
    // Let the broadphase settle its still set, which is when the remembered pieces come into play.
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
    auto onBarrier = compare(Vector3(21.8f, 0, 12.2f), "on the barrier");
    ASSERT_TRUE(onBarrier[0].hit);
    EXPECT_EQ(onBarrier[0].result.collider, blocks);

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
    compare(Vector3(6, 0, 10), "the crate settled into the still set");
    crate->GetComponent<BoxCollider>()->SetEnabled(false);
    auto removed = compare(Vector3(6, 0, 10), "the crate switched off");
    ASSERT_TRUE(removed[2].hit);
    EXPECT_EQ(removed[2].result.collider->gameObject(), ground);
}

TEST_F(RaycastTest, LongRaysOverAStillMeshMeetWhatBulletsOwnRayMeets) {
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

TEST_F(RaycastTest, LinecastStopsAtTheEnd) {
    Wall("Wall", 10);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Linecast(Vector3(0, 1, 0), Vector3(0, 1, 9), hit));
    EXPECT_TRUE(Physics::Linecast(Vector3(0, 1, 0), Vector3(0, 1, 11), hit));
}

}  // namespace
