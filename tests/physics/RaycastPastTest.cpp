#include <cmath>
#include <optional>

#include "platform/physics/CompoundBoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"
#include "support/PhysicsTestScene.h"

// RaycastPast stops testing at the first box that begins beyond its nearest hit; whatever it skips,
// it must name exactly the hit RaycastAll lists first outside the ignored object, to the last bit.

namespace {

using RaycastPastTest = EngineTest;

// The plain answer: every hit, nearest first, and the first not on `ignore`.
std::optional<RaycastHit> FirstOutside(const Vector3& origin, const Vector3& direction, float length,
                                       const Transform* ignore, QueryTriggerInteraction triggers) {
    for (const RaycastHit& hit :
         Physics::RaycastAll(origin, direction, length, Physics::DefaultRaycastLayers, triggers))
        if (!hit.transform->IsChildOf(ignore)) return hit;
    return std::nullopt;
}

// Both answers, and whether they agree in every detail.
void ExpectSameAsRaycastAll(const Vector3& origin, const Vector3& direction, float length, const Transform* ignore,
                            const std::string& label,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                            const char* expected = "") {
    const std::optional<RaycastHit> plain = FirstOutside(origin, direction, length, ignore, triggers);
    RaycastHit hit;
    const bool met =
        Physics::RaycastPast(origin, direction, ignore, hit, length, Physics::DefaultRaycastLayers, triggers);
    ASSERT_EQ(met, plain.has_value()) << label;
    if (expected && *expected) {
        ASSERT_TRUE(met) << label;
        EXPECT_EQ(hit.collider->gameObject()->name, expected) << label;
    } else if (!expected) {
        EXPECT_FALSE(met) << label;
    }
    // Asked only for bodies: the same hit when it is on one, none when the first thing met never moves.
    RaycastHit bodyHit;
    const bool metBody =
        Physics::RaycastPastToBody(origin, direction, ignore, bodyHit, length, Physics::DefaultRaycastLayers, triggers);
    ASSERT_EQ(metBody, met && plain->rigidbody != nullptr) << label << " (to a body)";
    if (!met) return;
    auto expectSame = [&](const RaycastHit& hit, const std::string& how) {
        EXPECT_EQ(hit.collider, plain->collider) << how;
        EXPECT_EQ(hit.rigidbody, plain->rigidbody) << how;
        EXPECT_EQ(hit.triangleIndex, plain->triangleIndex) << how;
        EXPECT_EQ(hit.distance, plain->distance) << how;
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(hit.point[axis], plain->point[axis]) << how;
            EXPECT_EQ(hit.normal[axis], plain->normal[axis]) << how;
        }
    };
    expectSame(hit, label);
    if (metBody) expectSame(bodyHit, label + " (to a body)");
}

GameObject* StaticBox(const std::string& name, const Vector3& position, const Vector3& size, bool trigger = false,
                      int layer = 0) {
    GameObject* box = GameObject::Create(name);
    box->layer = layer;
    box->transform()->SetPosition(position);
    auto* collider = box->AddComponent<BoxCollider>();
    collider->SetSize(size);
    collider->SetIsTrigger(trigger);
    return box;
}

TEST_F(RaycastPastTest, MeetsWhatRaycastAllListsFirstOutsideTheIgnoredObject) {
    // A car among walls, crates, a mesh grid, a barrier of blocks and rolling ground, with a trigger of
    // its own and a crate carried on its roof as a body of its own.
    SlopedGrid(10, 10, 0.05f, 0.02f);
    GameObject* hills = GameObject::Create("Hills");
    hills->transform()->SetPosition(Vector3(-30, -2, -30));  // below the grid
    Terrain* terrain = hills->AddComponent<Terrain>();
    terrain->size = Vector3(80, 2, 80);
    const int samples = 33;
    std::vector<float> heights(samples * samples);
    for (int z = 0; z < samples; ++z)
        for (int x = 0; x < samples; ++x)
            heights[z * samples + x] = 0.25f + 0.25f * std::sin(0.6f * x) * std::cos(0.5f * z);
    terrain->SetHeights(samples, heights);
    hills->AddComponent<TerrainCollider>();
    GameObject* barrier = GameObject::Create("Barrier");
    auto* blocks = barrier->AddComponent<CompoundBoxCollider>();
    for (int i = 0; i < 16; ++i)
        blocks->AddBox(Vector3(24, 0.5f, 1.0f * i + 0.5f), Quaternion::identity, Vector3(1, 1.2f, 1));

    TestCar car = MakeCar(Vector3(8, 1.5f, 6));
    car.body->SetIsKinematic(true);
    Transform* self = car.root->transform();
    GameObject* roofCrate = MakeBox("RoofCrate", Vector3(8, 2.6f, 6), Vector3(0.6f, 0.4f, 0.6f), 5);
    roofCrate->transform()->SetParent(self, true);
    roofCrate->GetComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* sensor = StaticBox("OwnSensor", Vector3(8, 1.5f, 8), Vector3(3, 2, 1), true);
    sensor->transform()->SetParent(self, true);

    // A kerb on the grid just short of where a shallow ray meets the grid, whose box the ray started in.
    StaticBox("Kerb", Vector3(3, 0.27f, 9.5f), Vector3(1, 0.2f, 0.1f));
    // Pairs of equal faces where the one whose box begins later may be listed first: a wall, and a
    // compound with the same block plus one beside it reaching towards the ray's start.
    for (int pair = 0; pair < 4; ++pair) {
        const Vector3 block(-14.0f + 3 * pair, 1.5f, 10.5f);
        auto twin = [&] {
            GameObject* compound = GameObject::Create("Compound" + std::to_string(pair));
            auto* parts = compound->AddComponent<CompoundBoxCollider>();
            parts->AddBox(block, Quaternion::identity, Vector3(1, 1, 1));
            parts->AddBox(block + Vector3(1.2f, 0, -1.5f), Quaternion::identity, Vector3(0.5f, 1, 4));
        };
        if (pair % 2) twin();
        StaticBox("Plain" + std::to_string(pair), block, Vector3(1, 1, 1));
        if (pair % 2 == 0) twin();
    }
    StaticBox("WallAhead", Vector3(8, 1.5f, 18), Vector3(6, 3, 0.4f));
    StaticBox("Behind", Vector3(8, 1.5f, 30), Vector3(6, 3, 0.4f));
    // Two walls with the same face towards the car: the one the broadphase lists first wins.
    StaticBox("TwinA", Vector3(0, 1.5f, 14), Vector3(2, 3, 0.4f));
    StaticBox("TwinB", Vector3(0, 1.5f, 14), Vector3(2, 3, 0.4f));
    StaticBox("Hidden", Vector3(4, 1.5f, 10), Vector3(1, 3, 0.2f), false,
              ProjectSettings::NameToLayer("Ignore Raycast"));
    StaticBox("Gate", Vector3(12, 1.5f, 10), Vector3(2, 3, 0.2f), true);
    GameObject* crate = MakeBox("Crate", Vector3(8, 1.8f, 12), Vector3(1, 1, 1), 20);
    crate->GetComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* other = MakeBox("OtherCar", Vector3(16, 1.8f, 6), Vector3(1.8f, 1, 4), 1000);
    other->GetComponent<Rigidbody>()->SetIsKinematic(true);
    RunSeconds(0.5f, 0.02f);

    const Vector3 eye = self->position() + Vector3(0, 0.3f, 0);
    const Vector3 crateFace = crate->transform()->position() + Vector3(0, 0, -0.5f);
    struct Case {
        const char* label;
        Vector3 origin, direction;
        float length;
        const char* expected;  // "": not pinned, only compared; nullptr: no hit
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal;
    } cases[] = {
        {"from inside the car to the crate ahead", eye, Vector3::forward, 20, "Crate"},
        {"past its own trigger when triggers count", eye, Vector3::forward, 20, "Crate",
         QueryTriggerInteraction::Collide},
        {"sideways to the other car", eye, Vector3::right, 20, "OtherCar"},
        {"up through the crate on its own roof", eye, Vector3::up, 20, nullptr},
        {"down to the ground under it", eye, Vector3::down, 5, ""},
        {"too short to reach anything", eye, Vector3::forward, 3, nullptr},
        {"onto the twin walls at the same distance", Vector3(0, 1.5f, 4), Vector3::forward, 20, ""},
        {"past a wall on a layer rays do not see", Vector3(4, 1.5f, 4), Vector3::forward, 20, ""},
        {"through a gate that only counts with triggers", Vector3(12, 1.5f, 4), Vector3::forward, 20, "Gate",
         QueryTriggerInteraction::Collide},
        {"through the gate when triggers do not count", Vector3(12, 1.5f, 4), Vector3::forward, 30, ""},
        {"grazing the crate's left face", crateFace + Vector3(-0.5f, 0, -2), Vector3::forward, 20, ""},
        {"grazing the crate's top edge", crateFace + Vector3(0, 0.5f, -2), Vector3::forward, 20, ""},
        {"starting inside the crate", crate->transform()->position(), Vector3::forward, 20, "WallAhead"},
        {"along the barrier's blocks", Vector3(24, 0.8f, -3), Vector3::forward, 20, "Barrier"},
        {"slanting down onto the barrier", Vector3(20, 3, 4), Vector3(1, -0.5f, 0.3f), 20, "Barrier"},
        {"low over the grid to the wall far ahead", Vector3(3, 0.4f, 1), Vector3(0.05f, 0, 1), 40, ""},
        {"across the grid's edge onto the ground beyond", Vector3(10, 1, 10), Vector3(1, -0.1f, -1), 40, ""},
        {"far over the rolling ground", Vector3(-25, 1, -25), Vector3(1, -0.02f, 0.2f), 60, ""},
        {"into nothing", Vector3(8, 10, 6), Vector3::up, 50, nullptr},
        {"onto a kerb just short of the grid", Vector3(3, 0.6f, 1), Vector3(0, -0.05f, 1), 20, "Kerb"},
        {"onto equal faces, pair 0", Vector3(-14, 1.5f, 0), Vector3::forward, 20, ""},
        {"onto equal faces, pair 1", Vector3(-11, 1.5f, 0), Vector3::forward, 20, ""},
        {"onto equal faces, pair 2", Vector3(-8, 1.5f, 0), Vector3::forward, 20, ""},
        {"onto equal faces, pair 3", Vector3(-5, 1.5f, 0), Vector3::forward, 20, ""},
    };
    for (const Case& c : cases)
        ExpectSameAsRaycastAll(c.origin, c.direction, c.length, self, c.label, c.triggers, c.expected);
    for (const Case& c : cases)
        ExpectSameAsRaycastAll(c.origin, c.direction, c.length, nullptr, std::string(c.label) + ", ignoring nothing",
                               c.triggers, "");

    // A fan from the car, then again once the crate has moved in front without a step in between.
    for (int angle = -180; angle < 180; angle += 7)
        for (float pitch : {-0.15f, 0.0f, 0.1f}) {
            const Vector3 direction(std::sin(angle * 0.0174533f), pitch, std::cos(angle * 0.0174533f));
            ExpectSameAsRaycastAll(eye, direction, 25, self, "fan at " + std::to_string(angle));
        }
    crate->transform()->SetPosition(Vector3(8, 1.8f, 8.5f));
    ExpectSameAsRaycastAll(eye, Vector3::forward, 20, self, "the crate moved closer",
                           QueryTriggerInteraction::UseGlobal, "Crate");
    RaycastHit moved;
    ASSERT_TRUE(Physics::RaycastPast(eye, Vector3::forward, self, moved, 20));
    EXPECT_NEAR(moved.point.z, 8.0f, 1e-3f);
}

}  // namespace
