/*
 * Builds small scenes of walls, crates, spheres and mesh grids and checks what rays through them
 * report, whether cast singly, in batches, between two points or as a list of hits. Many scenes
 * lie along +z at height 1, so the expected distances follow from the positions by plain
 * arithmetic. Batched answers are also held against lone rays along the same lines, since both
 * ways of asking must agree. Other tests cast, change the scene and cast again with no step
 * between, because a query must see the scene as it stands at that moment.
 */
#include <cmath>

#include "platform/physics/CompoundBoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"
#include "support/PhysicsTestScene.h"

namespace {

// Gives the tests one shared helper, so that a wall's measurements, and the distances worked out
// from them, are the same in each.
class RaycastTest : public EngineTest {
protected:
    // The wall spans x -2..2, y 0..2 and is 0.2 thick about z, so a ray along +z at height 1 meets
    // its face at z - 0.1. It gets no Rigidbody, which makes it a static collider: hits on it
    // report a null body.
    GameObject* Wall(const std::string& name, float z, int layer = 0, bool trigger = false) {
        GameObject* wall = GameObject::Create(name);
        wall->layer = layer;
        wall->transform()->SetPosition(Vector3(0, 1, z));
        auto* box = wall->AddComponent<BoxCollider>();
        box->SetSize(Vector3(4, 2, 0.2f));
        box->SetIsTrigger(trigger);
        return wall;
    }
};

TEST_F(RaycastTest, HitsTheNearestColliderAtOnceWithItsDetails) {
    // The far wall is made first, so an answer that followed the order of creation would name the
    // wrong one.
    Wall("Far", 20);
    GameObject* near = Wall("Near", 10);
    // Its faces lie at z 14.5 and 15.5, hidden behind the near wall from the first ray.
    GameObject* crate = MakeBox("Crate", Vector3(0, 1, 15), Vector3::one, 3);
    RaycastHit hit;
    // No frame has run: the ray still sees what was just made.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 0), Vector3::forward, hit));
    EXPECT_EQ(hit.collider->gameObject(), near);
    EXPECT_EQ(hit.transform, near->transform());
    // A null body is how a caller tells a static collider from one that belongs to a Rigidbody.
    EXPECT_EQ(hit.rigidbody, nullptr);
    // The wall's centre at 10 less half its thickness, 0.1.
    EXPECT_NEAR(hit.distance, 9.9f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 9.9f, 1e-3f);
    // The normal points back towards where the ray came from.
    EXPECT_NEAR(hit.normal.z, -1, 1e-4f);

    // Starts beyond the near wall, with a direction of length 2. The crate's face is at 14.5, so
    // the distance is 2.5 metres; counted in lengths of the direction it would be 1.25.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 12), Vector3(0, 0, 2), hit));
    EXPECT_EQ(hit.rigidbody, crate->GetComponent<Rigidbody>());
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f) << "the direction need not be a unit vector";
    // The limit of 9.5 falls 0.4 short of the face at 9.9, so the wall's centre being near is not
    // enough.
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 1, 0), Vector3::forward, hit, 9.5f));
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 1, 0), Vector3::back));
    // A ray with no direction meets nothing and returns false, so callers may pass a zero vector.
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 1, 0), Vector3::zero));
}

TEST_F(RaycastTest, MasksAndTriggersChooseWhatCounts) {
    int track = ProjectSettings::NameToLayer("Track");
    int ignoreRaycast = ProjectSettings::NameToLayer("Ignore Raycast");
    // The Road wall stands on this layer. If the project settings no longer name it so, the test
    // stops here rather than failing later with a confusing hit.
    ASSERT_EQ(track, 9);
    // The four walls stand one behind another, so each case's answer shows which nearer walls its
    // filter passed over: reaching Plain at 14 means Sensor, Hidden and Road were all left out.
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
    // Each case casts the same ray, so the mask and the trigger choice alone account for the
    // different answers.
    for (const Case& c : cases) {
        RaycastHit hit;
        bool found = Physics::Raycast(Vector3(0, 1, 0), Vector3::forward, hit, 100, c.mask, c.triggers);
        if (!c.expected) {
            EXPECT_FALSE(found) << c.label;
            // No hit was expected, so there is no collider to read a name from.
            continue;
        }
        ASSERT_TRUE(found) << c.label;
        EXPECT_EQ(hit.collider->gameObject()->name, c.expected) << c.label;
    }
    // UseGlobal defers to this switch. It was off for the table's first case, which passed the
    // Sensor and met the Road; with it on, the same ray stops at the Sensor. It is set after the
    // loop so as not to upset that case.
    Physics::queriesHitTriggers = true;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 0), Vector3::forward, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "Sensor");
}

TEST_F(RaycastTest, RaycastAllListsEveryHitNearestFirst) {
    // Made out of order, so the sorted list below can come from the distances alone. D, with its
    // face at 39.9, lies beyond the length of 35 and must be missing.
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
    // By default the trigger B drops out, leaving A and C.
    EXPECT_EQ(Physics::RaycastAll(Vector3(0, 1, 0), Vector3::forward, 35).size(), 2u) << "without the trigger";
}

TEST_F(RaycastTest, RaysFindTheRightColliderOfACompoundBody) {
    GameObject* racer = GameObject::Create("Racer");
    // The body sits on the parent while the spheres sit on its children, so a hit has to name the
    // child through its collider and the parent through its rigidbody.
    racer->AddComponent<Rigidbody>()->useGravity = false;
    for (float x : {-2.0f, 2.0f}) {
        GameObject* part = GameObject::Create(x < 0 ? "Left" : "Right");
        // False keeps the local placement, so the local position set next puts the spheres at x =
        // -2 and x = 2 of the racer.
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
    // The sphere's top is at y 0.5, which is 9.5 below the start at 10.
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
}

TEST_F(RaycastTest, RaycastEachFindsWhatRaycastFindsAndLooksPastTheBodyItStartsIn) {
    Wall("Ahead", 10);
    Wall("Side", 0, 0);
    // Wall takes no x, so this one is moved afterwards. It then spans x 4..8 with its near face at
    // z 3.9; the ray towards (1, 0, 0.6) gets to z 3.9 at x 6.5, inside that span.
    GameObject::Find("Side")->transform()->SetPosition(Vector3(6, 1, 4));
    // Two metres a side about (0, 1, 0), so rays from the origin of most cases begin inside it,
    // while the one from z -5 meets its face at z -1.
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
    // The ignored body is given once for the whole batch, so only cases that ignore the crate can
    // share it.
    Physics::RaycastEach(rays, own);
    // Counts along the batch, which was filled in the order of the cases and so can be walked
    // again in step with them.
    size_t batched = 0;
    for (const Case& c : cases) {
        RayQuery single[] = {{c.origin, c.direction, c.length}};
        Physics::RaycastEach(single, c.ignore);
        // A case that ignores the crate checks two answers, its own ray and its place in the
        // batch. A case that ignores nothing has no place there, so its single ray stands in twice
        // and the counter stays put.
        for (const RayQuery* ray : {&single[0], c.ignore ? &rays[batched++] : &single[0]}) {
            if (!c.expected) {
                EXPECT_FALSE(ray->hit) << c.label;
                continue;
            }
            ASSERT_TRUE(ray->hit) << c.label;
            EXPECT_EQ(ray->result.collider->gameObject()->name, c.expected) << c.label;
            // The plain Raycast takes no body to ignore, so it can be compared just where the case
            // ignores none.
            if (c.ignore) continue;
            RaycastHit plain;
            ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, plain, c.length)) << c.label;
            EXPECT_EQ(plain.collider, ray->result.collider) << c.label;
            EXPECT_NEAR(plain.distance, ray->result.distance, 1e-4f) << c.label;
            EXPECT_NEAR(plain.normal.z, ray->result.normal.z, 1e-4f) << c.label;
        }
    }
    RaycastHit ahead;
    // Starts at z 2, outside the crate whose face is at z 1, so it needs nothing ignored. It
    // measures 7.9 to the wall, and the batched ray from the crate's centre must measure 2 more,
    // 9.9.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 2), Vector3::forward, ahead, 20));
    EXPECT_NEAR(rays[0].result.distance, ahead.distance + 2, 1e-3f);
    EXPECT_NEAR(rays[0].result.point.z, 9.9f, 1e-3f);
    // The last ray in the batch starts at z -5 and passes through the crate: 5 + 9.9 = 14.9,
    // measured from the ray's own start and not from where it leaves the ignored body.
    EXPECT_NEAR(rays.back().result.distance, 14.9f, 1e-3f) << "the ignored body does not shorten the ray";
}

TEST_F(RaycastTest, RaycastEachLooksAtStaticCollidersOrAtBodiesOnly) {
    Wall("Wall", 10);
    // The crate hides the wall from an ordinary ray, so getting Wall for static targets proves
    // that bodies were passed over and not merely ranked lower.
    MakeBox("Crate", Vector3(0, 1, 5), Vector3::one, 3)->GetComponent<Rigidbody>()->useGravity = false;
    struct Case {
        RayTargets targets;
        const char* expected;
    } cases[] = {{RayTargets::All, "Crate"}, {RayTargets::Static, "Wall"}, {RayTargets::Bodies, "Crate"}};
    for (const Case& c : cases) {
        // The second ray starts at z 7, past the crate's back face at 5.5. Asked for bodies it
        // must come back empty, even though a wall stands at 9.9.
        RayQuery rays[] = {{Vector3(0, 1, 0), Vector3::forward, 20}, {Vector3(0, 1, 7), Vector3::forward, 20}};
        Physics::RaycastEach(rays, nullptr, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal,
                             c.targets);
        ASSERT_TRUE(rays[0].hit) << c.expected;
        EXPECT_EQ(rays[0].result.collider->gameObject()->name, c.expected);
        EXPECT_EQ(rays[1].hit, c.targets != RayTargets::Bodies) << "past the crate only the wall is left";
    }
}

TEST_F(RaycastTest, RaysAtBodiesMeetTheSameBodiesAmongAFewOrAMultitude) {
    // A few bodies are looked at one by one, a multitude through the broadphase: either way a ray meets
    // the nearest body, a sleeping one too, and of two bodies at one distance the one made first.
    for (int count : {4, 60}) {
        SCOPED_TRACE(count);
        auto crate = [](const char* name, const Vector3& at) {
            GameObject* object = MakeBox(name, at, Vector3::one, 1);
            object->GetComponent<Rigidbody>()->useGravity = false;
            return object;
        };
        // A braced list is evaluated from left to right, so Near is certainly made before Twin.
        // The rule for a tie depends on that order.
        std::vector<GameObject*> made = {crate("Near", Vector3(0, 1, 5)), crate("Twin", Vector3(0, 1, 5)),
                                         crate("Sleeper", Vector3(3, 1, 8))};
        // The twins, one inside the other, would push apart: held where they are, and awake.
        made[0]->GetComponent<Rigidbody>()->SetIsKinematic(true);
        made[1]->GetComponent<Rigidbody>()->SetIsKinematic(true);
        // Three bodies exist already, so this adds one for a count of 4 and 57 for 60. The fillers
        // start at x 46 and stand 2 m apart with 1 m sides, so they touch neither each other nor
        // the rays.
        for (int i = static_cast<int>(made.size()); i < count; ++i)
            made.push_back(crate("Filler", Vector3(40 + 2.0f * static_cast<float>(i), 1, 5)));
        made.push_back(Wall("Wall", 12));
        RunSeconds(3, 0.02f);  // the rest asleep, and settled in the broadphase's tree of still things
        Rigidbody* sleeper = made[2]->GetComponent<Rigidbody>();
        // The second ray is meant to find a body that sleeps; were this one awake, that ray would
        // prove nothing about sleeping bodies.
        ASSERT_TRUE(sleeper->IsSleeping());
        RayQuery rays[] = {{Vector3(0, 1, 0), Vector3::forward, 20},
                           {Vector3(3, 1, 0), Vector3::forward, 20},
                           {Vector3(6, 1, 0), Vector3::forward, 20},
                           {Vector3(0, 1, 6), Vector3::forward, 20}};
        Physics::RaycastEach(rays, nullptr, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal,
                             RayTargets::Bodies);
        ASSERT_TRUE(rays[0].hit);
        EXPECT_EQ(rays[0].result.rigidbody->gameObject(), made[0]) << "the first made of two at one distance";
        EXPECT_NEAR(rays[0].result.distance, 4.5f, 1e-3f);
        ASSERT_TRUE(rays[1].hit);
        EXPECT_EQ(rays[1].result.rigidbody, sleeper);
        EXPECT_FALSE(rays[2].hit) << "only the wall lies there, and it is no body";
        EXPECT_FALSE(rays[3].hit) << "starting inside the crates, beyond them nothing";
        // The next count builds its objects at the same places, so these must be gone before it
        // starts or the older twins would stand in the tie as well.
        for (GameObject* object : made) Object::DestroyImmediate(object);
    }
}

TEST_F(RaycastTest, RaysAtABodysPartsFollowTheBodyAndEachPartWhereverTheyMove) {
    // A body of three boxes meets many rays between two steps; the parts' places are worked out once
    // for all of them. Each ray after a move must meet the parts where they are now, and a ray cast
    // again before anything moves must give the same answer to the last bit.
    GameObject* racer = GameObject::Create("Racer");
    racer->transform()->SetPosition(Vector3(0, 1, 10));
    auto* body = racer->AddComponent<Rigidbody>();
    // While kinematic the body is moved by its transform alone, so the places worked out for each
    // table below hold exactly.
    body->SetIsKinematic(true);
    GameObject* parts[3] = {};
    const char* names[3] = {"Left", "Middle", "Right"};
    for (int i = 0; i < 3; ++i) {
        parts[i] = GameObject::Create(names[i]);
        parts[i]->transform()->SetParent(racer->transform(), false);
        // Unit boxes at -1.5, 0 and 1.5 leave gaps of 0.5: Left covers x -2..-1, Middle -0.5..0.5
        // and Right 1..2.
        parts[i]->transform()->SetLocalPosition(Vector3(-1.5f + 1.5f * static_cast<float>(i), 0, 0));
        parts[i]->AddComponent<BoxCollider>()->SetSize(Vector3(1, 1, 1));
    }
    // Chosen so that rays go through parts, through gaps and past the end in the various poses;
    // every expected list has one entry for each of these, in the same order.
    const float xs[] = {-1.5f, -0.35f, 0, 0.45f, 1.2f, 1.5f, 2.2f};
    // The ray from z = 0 at each x, and what it should meet: the part's name and the face's distance
    // ("": a ray along a part's side, whichever way it goes).
    auto expectFaces = [&](const char* label, const std::vector<std::pair<const char*, float>>& expected) {
        std::vector<RayQuery> rays;
        for (float x : xs) rays.push_back({Vector3(x, 1, 0), Vector3::forward, 30});
        // Copied before the first cast, so the second batch begins without any answers from the
        // first.
        std::vector<RayQuery> again = rays;
        Physics::RaycastEach(rays, nullptr, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal,
                             RayTargets::Bodies);
        Physics::RaycastEach(again, nullptr, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal,
                             RayTargets::Bodies);
        for (size_t k = 0; k < rays.size(); ++k) {
            const std::string at = std::string(label) + ", x = " + std::to_string(xs[k]);
            // The null test comes first, since a miss has no string to look into.
            const bool pinned = !expected[k].first || *expected[k].first;
            if (pinned) {
                ASSERT_EQ(rays[k].hit, expected[k].first != nullptr) << at;
            }
            ASSERT_EQ(again[k].hit, rays[k].hit) << at;
            if (!rays[k].hit) continue;
            if (pinned) {
                EXPECT_EQ(rays[k].result.collider->gameObject()->name, expected[k].first) << at;
                EXPECT_NEAR(rays[k].result.distance, expected[k].second, 1e-4f) << at;
            }
            EXPECT_EQ(again[k].result.collider, rays[k].result.collider) << at;
            // Compared exactly and not within a tolerance: with nothing moved in between, both
            // batches must do the same arithmetic.
            EXPECT_EQ(again[k].result.distance, rays[k].result.distance) << at;
            EXPECT_EQ(again[k].result.normal.z, rays[k].result.normal.z) << at;
        }
    };
    // The front faces are at z 10 - 0.5 = 9.5, and x = 2.2 lies 0.2 beyond the right part's side.
    expectFaces("as built", {{"Left", 9.5f},
                             {"Middle", 9.5f},
                             {"Middle", 9.5f},
                             {"Middle", 9.5f},
                             {"Right", 9.5f},
                             {"Right", 9.5f},
                             {nullptr, 0}});
    racer->transform()->SetPosition(Vector3(0.7f, 1, 6));
    // With the body at x 0.7 and z 6, Left covers -1.3..-0.3, Middle 0.2..1.2 and Right 1.7..2.7,
    // with faces at 5.5. The ray at x = 1.2 runs along Middle's side, so it is left open.
    expectFaces("the body moved",
                {{nullptr, 0}, {"Left", 5.5f}, {nullptr, 0}, {"Middle", 5.5f}, {"", 0}, {nullptr, 0}, {"Right", 5.5f}});
    // The middle part forward and aside, into the gap between it and the right one.
    parts[1]->transform()->SetLocalPosition(Vector3(0.6f, 0, -2));
    // Middle is now at x 0.7 + 0.6 = 1.3 and z 6 - 2 = 4, covering 0.8..1.8 with its face at 3.5.
    // It has left x = 0.45 and takes the rays at 1.2 and 1.5; the other parts stay as they were.
    expectFaces("one part moved on it", {{nullptr, 0},
                                         {"Left", 5.5f},
                                         {nullptr, 0},
                                         {nullptr, 0},
                                         {"Middle", 3.5f},
                                         {"Middle", 3.5f},
                                         {"Right", 5.5f}});
    // Turned round its origin: the outer parts swap sides, and the moved one now lies beyond them.
    racer->transform()->SetRotation(Quaternion::Euler(0, 180, 0));
    // Half a turn negates local x and z. Right goes to x -0.8, Left to 2.2, and Middle to x 0.1, z
    // 8, covering -0.4..0.6 with its face at 7.5. The ray at -0.35 would meet Middle too, but
    // Right is nearer at 5.5.
    expectFaces("the body turned", {{nullptr, 0},
                                    {"Right", 5.5f},
                                    {"Middle", 7.5f},
                                    {"Middle", 7.5f},
                                    {nullptr, 0},
                                    {nullptr, 0},
                                    {"Left", 5.5f}});
    // A velocity carries the body along in a step once it is no longer kinematic; gravity is off
    // so that it stays at the height of the rays.
    body->SetIsKinematic(false);
    body->useGravity = false;
    body->SetVelocity(Vector3(0, 0, -10));
    Step(1, 0.1f);  // the physics moves it a metre nearer
    // 10 m/s for 0.1 s is 1 m, so every distance is one less than before and no ray changes its
    // part.
    expectFaces("the step moved it", {{nullptr, 0},
                                      {"Right", 4.5f},
                                      {"Middle", 6.5f},
                                      {"Middle", 6.5f},
                                      {nullptr, 0},
                                      {nullptr, 0},
                                      {"Left", 4.5f}});
    Step(1, 0.1f);  // and on, with nothing else told
    // No transform or velocity was set since the last rays, so the step itself has to make any
    // remembered places of the parts out of date.
    expectFaces("the next step moved it", {{nullptr, 0},
                                           {"Right", 3.5f},
                                           {"Middle", 5.5f},
                                           {"Middle", 5.5f},
                                           {nullptr, 0},
                                           {nullptr, 0},
                                           {"Left", 3.5f}});
    // This replaces the whole velocity, so the approach along z stops and the distances stay at
    // 3.5 and 5.5.
    body->SetVelocity(Vector3(10, 0, 0));
    Step(1, 0.1f);  // a metre sideways, off the line of rays that met it before
    // The body's x is now 1.7: Right covers -0.3..0.7, Middle 0.6..1.6 and Left 2.7..3.7. The ray
    // at -0.35 just misses Right, and the one at 2.2 now falls in the gap before Left.
    expectFaces("a step moved it sideways", {{nullptr, 0},
                                             {nullptr, 0},
                                             {"Right", 3.5f},
                                             {"Right", 3.5f},
                                             {"Middle", 5.5f},
                                             {"Middle", 5.5f},
                                             {nullptr, 0}});
}

TEST_F(RaycastTest, RaycastEachMeetsMeshTrianglesAsRaycastDoesForShortAndLongRays) {
    // A 4 x 4 grid of 2 m squares, tilted a little so that no two triangles lie at one height.
    GameObject* ground = SlopedGrid(4, 4, 0.1f, 0.05f);
    // Centres the 8 m grid on the origin, so it covers -4..4 in x and z and all three starting
    // points lie above it.
    ground->transform()->SetPosition(Vector3(-4, 0, -4));
    // From height 1 the short ray ends at -0.5, under the whole grid, so both lengths must hit and
    // must name the same triangle.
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
    // The grid's middle is two squares along each way, at height 2 * 0.1 + 2 * 0.05 = 0.3. The ray
    // ends at 0.5, above it.
    RayQuery tooShort[] = {{Vector3(0, 1, 0), Vector3::down, 0.5f}};
    Physics::RaycastEach(tooShort);
    EXPECT_FALSE(tooShort[0].hit);
}

TEST_F(RaycastTest, RaysAlongTheFacesOfAnObjectsBoxMeetWhatBulletsOwnRayMeets) {
    // A batch ray passes most boxes near it by both ends, which settles it at once; rays whose ends lie
    // on a face of the box, or touch an edge or a corner of it, must still be looked at in full.
    GameObject* ground = SlopedGrid(3, 3, 0.1f, 0.05f);  // x and z 0..6, heights 0..0.45
    ground->transform()->SetPosition(Vector3(1, 0, 1));
    // The bounds of the grid once it has been moved by 1 in x and z; the cases below are placed
    // on, beside and across them.
    const float top = 0.45f, lowX = 1, highX = 7, lowZ = 1, highZ = 7;
    struct Case {
        const char* label;
        Vector3 from, to;
    } cases[] = {
        {"down onto the middle", {4, 2, 4}, {4, -1, 4}},
        {"down the low x face", {lowX, 2, 4}, {lowX, -1, 4}},
        {"down the high z face", {4, 2, highZ}, {4, -1, highZ}},
        {"down the low z face", {4, 2, lowZ}, {4, -1, lowZ}},
        {"down a corner edge", {highX, 2, highZ}, {highX, -1, highZ}},
        {"just outside the low x face", {std::nextafter(lowX, 0.0f), 2, 4}, {std::nextafter(lowX, 0.0f), -1, 4}},
        {"along the high corner at the top", {0, top, 7}, {8, top, 7}},
        {"slanting in over the low z face", {4, 1, 0}, {4, 0, 3}},
        {"ending on the top face's height", {4, 3, 4}, {4, top, 4}},
        {"ending just above the grid", {2, 3, 2}, {2, 0.2f, 2}},
        {"passing beside the box", {0, 1, 0}, {0, -1, 8}},
    };
    // One batch of them all, so that the grid is near the batch but off many of its rays, and a sweep
    // of rays across its low x side, from well outside to inside, in the same batch.
    std::vector<std::string> labels;
    // Labels and rays are added in pairs, so one index serves both when a comparison fails.
    std::vector<RayQuery> batch;
    for (const Case& c : cases) {
        labels.push_back(c.label);
        // The direction is not a unit vector; the length is given separately as the distance
        // between the points, so the ray ends at the case's second point.
        batch.push_back({c.from, c.to - c.from, (c.to - c.from).magnitude()});
    }
    // 121 rays a millimetre apart, from x 0.9 to 1.02, cross the grid's side at x 1 near step 100.
    // This catches a box test that is slightly too tight or too loose.
    for (int step = 0; step <= 120; ++step) {
        const float x = lowX - 0.1f + 0.001f * static_cast<float>(step);
        labels.push_back("sweep at x = " + std::to_string(x));
        batch.push_back({Vector3(x, 2, 3), Vector3::down, 3});
    }
    Physics::RaycastEach(batch);
    int met = 0;
    for (size_t k = 0; k < batch.size(); ++k) {
        RaycastHit plain;
        // The lone ray reads its origin, direction and length back from the batch entry, so both
        // are asked the very same question.
        const bool hit = Physics::Raycast(batch[k].origin, batch[k].direction, plain, batch[k].maxDistance);
        ASSERT_EQ(batch[k].hit, hit) << labels[k];
        if (!hit) continue;
        ++met;
        EXPECT_EQ(batch[k].result.collider, plain.collider) << labels[k];
        EXPECT_EQ(batch[k].result.triangleIndex, plain.triangleIndex) << labels[k];
        EXPECT_FLOAT_EQ(batch[k].result.distance, plain.distance) << labels[k];
    }
    EXPECT_TRUE(batch[0].hit) << "the middle";
    // The sweep's first ray comes right after the table's cases in the batch.
    EXPECT_FALSE(batch[std::size(cases)].hit) << "the sweep starts off the grid";
    EXPECT_TRUE(batch.back().hit) << "and ends on it";
    // Comparing two misses also passes, so this makes sure that a fair number of rays truly hit.
    EXPECT_GT(met, 20);
}

TEST_F(RaycastTest, RaysLaterInAFrameSeeWhatMovedOrChangedSinceTheFirst) {
    // The frame's first ray brings the physics up to date; later rays in the same frame must still see a
    // racer put back on the road, let through the others, or a barrier moved, as game code does them.
    Step();  // a frame has run: the query bookkeeping holds real frame and step times
    // Takes one layer out of the default mask, so that a case can hide the crate from the rays
    // merely by changing its layer.
    const int seen = Physics::DefaultRaycastLayers & ~(1 << kIgnoreCollisionLayer);
    struct Case {
        const char* label;
        // Each case builds new objects, so the change receives them as arguments; a lambda that
        // captures nothing converts to this plain function pointer.
        void (*change)(GameObject* crate, GameObject* part, GameObject* wall);
        const char* before;  // what the probe ray meets before the change; nullptr: nothing
        const char* after;
    } cases[] = {
        {"a body moved by its transform",
         [](GameObject* crate, GameObject*, GameObject*) { crate->transform()->SetPosition(Vector3(0, 1, -50)); },
         "Crate", "Wall"},
        {"one part of a body moved off the ray",
         [](GameObject*, GameObject* part, GameObject*) { part->transform()->SetLocalPosition(Vector3(0, 20, 0)); },
         "Crate", "Wall"},
        {"a body moved to a layer the ray skips",
         [](GameObject* crate, GameObject* part, GameObject*) {
             // The body is on one object and its collider on the other, so both are given the
             // layer.
             crate->layer = kIgnoreCollisionLayer;
             part->layer = kIgnoreCollisionLayer;
         },
         "Crate", "Wall"},
        {"a static wall moved in front of the body",
         [](GameObject*, GameObject*, GameObject* wall) { wall->transform()->SetPosition(Vector3(0, 1, 3)); }, "Crate",
         "Wall"},
        {"a new body in the way",
         [](GameObject*, GameObject*, GameObject*) {
             // Its front face is at z 1.5, ahead of the crate's at 5.5, so a search that missed
             // the new body would still answer Crate.
             MakeBox("Newcomer", Vector3(0, 1, 2), Vector3::one, 1)->GetComponent<Rigidbody>()->useGravity = false;
         },
         "Crate", "Newcomer"},
        {"the body switched off", [](GameObject* crate, GameObject*, GameObject*) { crate->SetActive(false); }, "Crate",
         "Wall"},
    };
    for (const Case& c : cases) {
        // Far enough back at z 20 to be met just when the crate is out of the way, or when a case
        // moves it forward.
        GameObject* wall = Wall("Wall", 20);
        GameObject* crate = GameObject::Create("Crate");
        crate->transform()->SetPosition(Vector3(0, 1, 6));
        crate->AddComponent<Rigidbody>()->useGravity = false;
        // The collider goes on a child so that one case can move the part while the body itself
        // stays put.
        GameObject* part = GameObject::Create("Part");
        part->transform()->SetParent(crate->transform(), false);
        part->AddComponent<BoxCollider>();
        auto probe = [&] {
            RayQuery rays[] = {{Vector3(0, 1, 0), Vector3::forward, 30}};
            Physics::RaycastEach(rays, nullptr, seen);
            // Names the body where there is one, so a hit on Part reads as Crate; static walls
            // have none and go by their collider's object.
            return rays[0].hit ? rays[0].result.rigidbody ? rays[0].result.rigidbody->gameObject()->name
                                                          : rays[0].result.collider->gameObject()->name
                               : std::string("nothing");
        };
        // This cast must come before the change: it makes the queries settle on the old scene,
        // which the next probe must then not answer from.
        EXPECT_EQ(probe(), c.before) << c.label;
        c.change(crate, part, wall);
        EXPECT_EQ(probe(), c.after) << c.label;
        RaycastHit single;
        // The single ray runs after the batch in the same frame, so it too must not fall back on
        // the earlier state.
        ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 0), Vector3::forward, single, 30, seen)) << c.label;
        EXPECT_EQ(single.rigidbody ? single.rigidbody->gameObject()->name : single.collider->gameObject()->name,
                  c.after)
            << c.label << ": a single ray agrees";
        Object::DestroyImmediate(wall);
        Object::DestroyImmediate(crate);
        // The change returns nothing, so the body it made is found by name. Left at z 2, it would
        // block the ray of the case that follows.
        if (GameObject* newcomer = GameObject::Find("Newcomer")) Object::DestroyImmediate(newcomer);
    }
}

TEST_F(RaycastTest, LinecastStopsAtTheEnd) {
    Wall("Wall", 10);
    RaycastHit hit;
    // The wall's face is at 9.9: a line ending at 9 stops short of it, and one ending at 11 goes
    // through.
    EXPECT_FALSE(Physics::Linecast(Vector3(0, 1, 0), Vector3(0, 1, 9), hit));
    EXPECT_TRUE(Physics::Linecast(Vector3(0, 1, 0), Vector3(0, 1, 11), hit));
}

}  // namespace
