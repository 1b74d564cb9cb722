#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "shell/GameManager.h"
#include "support/EngineTest.h"
#include "vehicles/Motorbike_Controller.h"

// On the shipped tracks, the racers' bodies skip Bullet's contact search with the road, kerbs, verges and
// terrain far beneath them while they race; none of them sinks into the ground for it. (That the skip
// changes no pose is shown step by step on small scenes, and on the shipped races by the reference races.)

namespace {

constexpr float kFrame = 1.0f / 50.0f;

using GroundSkipRaceTest = EngineTest;

// Tracks 1 and 2 lie on terrain, which spans the whole track beneath the road: there the skip is
// taken from the start; on the flat tracks the cars' boxes mostly ride above the road pieces' own boxes.
TEST_F(GroundSkipRaceTest, RacersSkipTheGroundFarBelowThemOnTheTerrainTracksAndStayOnTheRoad) {
    for (int track : {1, 2}) {
        SCOPED_TRACE("track " + std::to_string(track));
        ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
        GameManager* session = GameManager::Instance;
        ASSERT_NE(session, nullptr);
        session->track = track;
        session->AICount = 3;
        for (int frame = 0; frame < 100 && !RaceManager::instance; ++frame) Step(1, kFrame);
        RaceManager* race = RaceManager::instance;
        ASSERT_NE(race, nullptr);
        for (int frame = 0; frame < 1000 && !race->raceStarted; ++frame) Step(1, kFrame);
        ASSERT_TRUE(race->raceStarted);
        std::vector<Statistics*> racers;
        for (Statistics* racer : Object::FindObjectsOfType<Statistics>())
            if (racer->gameObject()->activeInHierarchy()) racers.push_back(racer);
        ASSERT_GE(racers.size(), 4u);
        std::vector<Vector3> starts;
        for (Statistics* racer : racers) starts.push_back(racer->transform()->position());
        Physics::ResetStepProfile();
        float lowestClearance = 1e9f;
        for (int frame = 0; frame < 400; ++frame) {
            Step(1, kFrame);
            for (Statistics* racer : racers) {
                RaycastHit ground;
                const Vector3 at = racer->transform()->position();
                // The nearest surface beneath the car's middle, its own parts left out.
                for (const RaycastHit& hit : Physics::RaycastAll(at + Vector3::up * 2, Vector3::down, 10)) {
                    if (hit.transform->IsChildOf(racer->transform())) continue;
                    lowestClearance = std::min(lowestClearance, at.y - hit.point.y);
                    break;
                }
            }
        }
        const PhysicsStepProfile profile = Physics::StepProfile();
        // Most steps skip some of the racers' pairs with the ground.
        EXPECT_GT(profile.groundSkips, profile.steps) << "the skip was hardly taken";
        EXPECT_GT(lowestClearance, -0.05f) << "a racer sank into the ground";
        // The AI racers drove on (the player's car, with nobody at its wheel, waits on the grid).
        int driven = 0;
        for (size_t k = 0; k < racers.size(); ++k)
            driven += (racers[k]->transform()->position() - starts[k]).magnitude() > 20;
        EXPECT_GE(driven, 3);
    }
}

// A bike leans its frame, a collider within its body, every step: its pairs with the ground keep their
// contacts through the lean and are skipped all the same while it rides far above the ground.
TEST_F(GroundSkipRaceTest, ALeaningBikeSkipsTheGroundFarBelowItToo) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    GameManager* session = GameManager::Instance;
    ASSERT_NE(session, nullptr);
    session->track = 1;
    session->AICount = 7;
    for (int frame = 0; frame < 100 && !RaceManager::instance; ++frame) Step(1, kFrame);
    RaceManager* race = RaceManager::instance;
    ASSERT_NE(race, nullptr);
    for (int frame = 0; frame < 1000 && !race->raceStarted; ++frame) Step(1, kFrame);
    ASSERT_TRUE(race->raceStarted);
    // Only the bikes stay on the track.
    std::vector<Motorbike_Controller*> bikes;
    for (Statistics* racer : Object::FindObjectsOfType<Statistics>()) {
        if (auto* bike = racer->GetComponent<Motorbike_Controller>(); bike && racer->gameObject()->activeInHierarchy())
            bikes.push_back(bike);
        else
            racer->gameObject()->SetActive(false);
    }
    ASSERT_FALSE(bikes.empty());
    Physics::ResetStepProfile();
    float widestLean = 0;
    for (int frame = 0; frame < 400; ++frame) {
        Step(1, kFrame);
        for (Motorbike_Controller* bike : bikes) widestLean = std::max(widestLean, std::abs(bike->lean));
    }
    const PhysicsStepProfile profile = Physics::StepProfile();
    EXPECT_GT(widestLean, 1.0f) << "no bike leant";
    EXPECT_GT(profile.groundSkips, profile.steps * bikes.size() / 2) << "the skip was hardly taken";
}

}  // namespace
