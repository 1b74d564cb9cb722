#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/Transform.h"
#include "race/Statistics.h"
#include "support/EngineTest.h"
#include "vehicles/VehicleShared.h"

namespace {

class RacerReachTest : public EngineTest {};

// The slipstream only casts its ray when a racer lies within the reach of it, so no racer the game ships
// may have a collider further from its origin than that reach, turned any way on the track; less a
// margin for a ray that grazes a box, which the physics may count as a hit a little outside it.
TEST_F(RacerReachTest, EveryShippedRacerFitsWithinTheReach) {
    constexpr float kGrazing = 0.2f;
    std::vector<std::string> prefabs;
    for (const char* folder : {"ai", "cars"})
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(PITLANE_SOURCE_ASSETS) / "prefabs" / folder)) {
            std::string name = entry.path().filename().string();
            name.resize(name.size() - std::string(".prefab.json").size());
            prefabs.push_back(std::string(folder) + "/" + name);
        }
    ASSERT_GE(prefabs.size(), 12u);
    float x = 0;
    for (const std::string& prefab : prefabs) {
        std::string error;
        GameObject* shipped = SceneFile::Template(prefab, error);
        ASSERT_NE(shipped, nullptr) << error;
        x += 50;
        // Pitched and rolled, as after a crash: the reach holds whichever way the racer lies.
        const Vector3 place(x, 40, 0);
        GameObject* racer = Object::Instantiate(shipped, place, Quaternion::Euler(35, 70, 80));
        ASSERT_NE(racer->GetComponent<Statistics>(), nullptr) << prefab << " is a racer";
        int colliders = 0;
        for (Collider* collider : racer->GetComponentsInChildren<Collider>()) {
            if (dynamic_cast<WheelCollider*>(collider)) continue;  // wheels are rays, never met by one
            ++colliders;
            auto* box = dynamic_cast<BoxCollider*>(collider);
            ASSERT_NE(box, nullptr) << prefab << ": " << collider->gameObject()->name
                                    << " is a kind of collider the reach has not been measured for";
            for (int corner = 0; corner < 8; ++corner) {
                const Vector3 half = box->size() * 0.5f;
                const Vector3 local =
                    box->center() + Vector3(corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                                            corner & 4 ? half.z : -half.z);
                EXPECT_LE(Vector3::Distance(box->transform()->TransformPoint(local), place),
                          VehicleShared::kRacerReach - kGrazing)
                    << prefab << ": " << collider->gameObject()->name;
            }
        }
        EXPECT_GT(colliders, 0) << prefab;
        Object::Destroy(racer);
        Step();
    }
}

// A few racers about a ray from the origin along +z for 20 m: whether the ray could meet one of them.
TEST_F(RacerReachTest, ARacerIsNearTheRayWithinTheReachOfItsWholeLength) {
    struct Case {
        const char* what;
        Vector3 other;  // where the other racer stands
        bool near;
    };
    const float reach = VehicleShared::kRacerReach;
    const Case cases[] = {
        {"straight ahead", {0, 0, 10}, true},
        {"beside the ray, just within the reach", {reach - 0.1f, 0, 12}, true},
        {"beside the ray, beyond the reach", {reach + 0.1f, 0, 12}, false},
        {"past its end, within the reach", {0, 0, 20 + reach - 0.1f}, true},
        {"past its end, beyond the reach", {0, 0, 20 + reach + 0.1f}, false},
        {"behind its start, within the reach", {0, 0, -reach + 0.1f}, true},
        {"behind, beyond the reach", {0, 2, -reach - 0.1f}, false},
        {"above, beyond the reach", {0, reach + 0.1f, 5}, false},
    };
    GameObject* self = GameObject::Create("Self");
    self->AddComponent<Statistics>()->SetEnabled(false);
    // The racer's own parts are never another racer, though they sit on the ray.
    GameObject* part = GameObject::Create("Part");
    part->transform()->SetParent(self->transform(), false);
    part->transform()->SetLocalPosition({0, 0, 1});
    part->AddComponent<Statistics>()->SetEnabled(false);
    for (const Case& c : cases) {
        GameObject* other = GameObject::Create("Other");
        other->transform()->SetPosition(c.other);
        other->AddComponent<Statistics>()->SetEnabled(false);
        EXPECT_EQ(VehicleShared::RacerNearRay(self->transform(), Vector3::zero, Vector3::forward, 20), c.near)
            << c.what;
        Object::DestroyImmediate(other);
    }
    EXPECT_FALSE(VehicleShared::RacerNearRay(self->transform(), Vector3::zero, Vector3::forward, 20))
        << "alone but for its own parts";
}

}  // namespace
