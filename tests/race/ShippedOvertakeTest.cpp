/*
 * Runs an AI car against a scripted slow car on a real track and counts how often it chooses a
 * side to pass on. The scene is loaded and played until the race has started, and only then are
 * the cars placed, with the slow one taken out of the physics. Each frame moves the slow car,
 * steps the game and reads the AI's overtaking state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Vector3.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "shell/GameManager.h"
#include "support/EngineTest.h"
#include "vehicles/OpponentControl.h"

// An AI car of the shipped gameplay scene passing a slow car that drifts from side to side ahead of it.
namespace {

class ShippedOvertakeTest : public EngineTest {
protected:
    static constexpr float kFrame = 1.0f / 50.0f;

    // Laps and AICount of 0 stand for one lap and one opponent. The checks are EXPECT because
    // ASSERT can't be used in a function that returns a value; callers must test the result for
    // null. The wait is at most 100 frames, or 2 s.
    RaceManager* StartRace(int track) {
        EXPECT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
        GameManager* session = GameManager::Instance;
        EXPECT_NE(session, nullptr);
        if (!session) return nullptr;
        session->GMode = 0;
        session->track = track;
        session->RType = 0;
        session->Laps = 0;
        session->AICount = 0;
        session->Difficulty = 3;
        for (int frame = 0; frame < 100 && !RaceManager::instance; ++frame) Step(1, kFrame);
        return RaceManager::instance;
    }
};

TEST_F(ShippedOvertakeTest, TheOvertakingCarKeepsToTheSideItPicked) {
    RaceManager* race = StartRace(3);
    ASSERT_NE(race, nullptr);
    Statistics* player = race->playerCar ? race->playerCar->GetComponent<Statistics>() : nullptr;
    ASSERT_NE(player, nullptr);
    Statistics* rival = nullptr;
    // With a single opponent, whichever racer is not the player is the rival.
    for (Statistics* stats : Object::FindObjectsOfType<Statistics>())
        if (stats != player) rival = stats;
    ASSERT_NE(rival, nullptr);
    auto* driver = rival->GetComponent<OpponentControl>();
    ASSERT_NE(driver, nullptr);
    for (float t = 0; t < 30 && !race->raceStarted; t += kFrame) Step(1, kFrame);
    ASSERT_TRUE(race->raceStarted);

    // The player's car is carried along at 30 km/h, swaying a metre either side of its line about once a
    // second, 15 m ahead of the AI car: it keeps crossing the AI car's nose.
    Transform* slow = player->transform();
    Transform* ai = rival->transform();
    const Vector3 start = slow->position(), forward = slow->forward(), across = slow->right();
    ai->SetPosition(start - forward * 15);
    ai->SetRotation(slow->rotation());
    auto* slowBody = player->GetComponent<Rigidbody>();
    ASSERT_NE(slowBody, nullptr);
    // Kinematic, so forces and collisions can't push the car off the path set below.
    slowBody->SetIsKinematic(true);

    int sidesPicked = 0, lastSide = 0;
    bool passed = false;
    for (float t = 0; t < 15 && !passed; t += kFrame) {
        // 30 km/h is 8.33 m/s. The sine of 6t repeats about every 1.05 s.
        const float along = 30 / 3.6f * t;
        slow->SetPosition(start + forward * along + across * std::sin(t * 6.0f));
        Step(1, kFrame);
        const bool passing = driver->aiState == AiState::Overtaking && driver->overtakeTarget.get() == slow;
        // The sign of the offset gives the side, and 0 means not overtaking. Since lastSide also
        // returns to 0, a broken off overtake that resumes on the same side counts as a new pick.
        const int side = passing ? (driver->avoidOffset > 0 ? 1 : -1) : 0;
        if (side != 0 && side != lastSide) ++sidesPicked;
        lastSide = side;
        // Measured along the starting direction: the AI car begins 15 m behind and must end more
        // than 10 m ahead.
        passed = Vector3::Dot(ai->position() - slow->position(), forward) > 10;
    }
    EXPECT_TRUE(passed) << "the AI car is past the slow car within 15 s";
    EXPECT_GE(sidesPicked, 1) << "it overtook the slow car";
    EXPECT_LE(sidesPicked, 2) << "one side per overtake, not a new one each time the car ahead sways across";
    EXPECT_EQ(rival->respawns, 0);
}

}  // namespace
