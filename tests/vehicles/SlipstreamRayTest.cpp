#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "shell/GameManager.h"
#include "support/EngineTest.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

// The slipstream's ray stops at the first thing it meets beyond its own racer instead of listing
// everything along the ray. On the shipped track, in a running race, it must name exactly what the
// full list names first.
namespace {

class SlipstreamRayTest : public EngineTest {
protected:
    static constexpr float kFrame = 1.0f / 50.0f;
};

TEST_F(SlipstreamRayTest, MeetsWhatTheFullListMeetsFirstInAShippedRace) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    GameManager* session = GameManager::Instance;
    ASSERT_NE(session, nullptr);
    session->GMode = 0;
    session->track = 1;
    session->RType = 0;
    session->Laps = 0;
    session->AICount = 6;  // with the player, eight racers
    session->Difficulty = 2;
    for (int frame = 0; frame < 100 && !RaceManager::instance; ++frame) Step(1, kFrame);
    RaceManager* race = RaceManager::instance;
    ASSERT_NE(race, nullptr);
    if (GameObject* player = race->playerCar.get())
        if (Statistics* stats = player->GetComponent<Statistics>()) stats->AIMode();

    int racersMet = 0, trackMet = 0, nothing = 0, bodiesMet = 0;
    // On the grid (racers close ahead and beside), then racing, the pack spreading out.
    for (int sample = 0; sample < 24; ++sample) {
        Step(sample < 4 ? 40 : 60, kFrame);
        for (Statistics* racer : Object::FindObjectsOfType<Statistics>()) {
            Transform* self = racer->transform();
            float height = 0.55f;
            if (auto* car = racer->GetComponent<Car_Controller>()) height = car->slipstreamRayHeight;
            if (auto* bike = racer->GetComponent<Motorbike_Controller>()) height = bike->slipstreamRayHeight;
            const Vector3 origin = self->position() + Vector3(0, height, 0);
            // The slipstream's own ray, and a fan round it that finds kerbs, barriers and the ground.
            for (float yaw : {0.0f, -25.0f, 25.0f, -70.0f, 70.0f, 180.0f})
                for (float dip : {0.0f, 0.08f, 0.3f}) {
                    const Vector3 direction =
                        Quaternion::AngleAxis(yaw, self->up()) * (self->forward() - self->up() * dip);
                    const std::string label = self->gameObject()->name + " at sample " + std::to_string(sample) +
                                              ", yaw " + std::to_string(yaw) + ", dip " + std::to_string(dip);
                    std::optional<RaycastHit> plain;
                    for (const RaycastHit& hit : Physics::RaycastAll(origin, direction, 20))
                        if (!hit.transform->IsChildOf(self)) {
                            plain = hit;
                            break;
                        }
                    RaycastHit hit;
                    const bool met = Physics::RaycastPast(origin, direction, self, hit, 20);
                    ASSERT_EQ(met, plain.has_value()) << label;
                    // The wake's own question: a racer's body first, or nothing that counts.
                    RaycastHit bodyHit;
                    const bool metBody = Physics::RaycastPastToBody(origin, direction, self, bodyHit, 20);
                    ASSERT_EQ(metBody, met && plain->rigidbody != nullptr) << label;
                    if (metBody) {
                        EXPECT_EQ(bodyHit.collider, plain->collider) << label;
                        EXPECT_EQ(bodyHit.distance, plain->distance) << label;
                        for (int axis = 0; axis < 3; ++axis) {
                            EXPECT_EQ(bodyHit.point[axis], plain->point[axis]) << label;
                            EXPECT_EQ(bodyHit.normal[axis], plain->normal[axis]) << label;
                        }
                        ++bodiesMet;
                    }
                    if (!met) {
                        ++nothing;
                        continue;
                    }
                    ASSERT_EQ(hit.collider, plain->collider) << label;
                    EXPECT_EQ(hit.triangleIndex, plain->triangleIndex) << label;
                    EXPECT_EQ(hit.distance, plain->distance) << label;
                    for (int axis = 0; axis < 3; ++axis) {
                        EXPECT_EQ(hit.point[axis], plain->point[axis]) << label;
                        EXPECT_EQ(hit.normal[axis], plain->normal[axis]) << label;
                    }
                    ++(Statistics::OwnerOf(hit.transform) ? racersMet : trackMet);
                }
        }
    }
    // The rays met racers, the track and open air alike.
    EXPECT_GT(racersMet, 50);
    EXPECT_GT(trackMet, 500);
    EXPECT_GT(nothing, 50);
    EXPECT_GE(bodiesMet, racersMet);
}

}  // namespace
