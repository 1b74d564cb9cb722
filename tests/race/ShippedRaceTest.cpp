#include <gtest/gtest.h>

#include <string>

#include "platform/core/Vector3.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/storage/PlayerPrefs.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"
#include "support/EngineTest.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/OpponentControl.h"

// Races on the shipped gameplay scene, where tracks sit under "Tracks" and cars under "Cars": what a
// player relies on must hold there, not only on the flat fixtures.
namespace {

class ShippedRaceTest : public EngineTest {
protected:
    static constexpr float kFrame = 1.0f / 50.0f;

    // Loads "GamePlay2" with a circuit race on `track` of `laps` laps against `opponents` AI cars and
    // plays frames until the race controller of that track is running.
    RaceManager* StartRace(int track, int laps, int opponents) {
        EXPECT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
        GameManager* session = GameManager::Instance;
        EXPECT_NE(session, nullptr);
        if (!session) return nullptr;
        session->GMode = 0;
        session->track = track;
        session->RType = 0;
        session->Laps = laps - 1;
        session->AICount = opponents - 1;
        session->Difficulty = 2;
        for (int frame = 0; frame < 100 && !RaceManager::instance; ++frame) Step(1, kFrame);
        return RaceManager::instance;
    }

    // Plays until `done` holds or `seconds` of game time have passed; true when it held.
    template <class Done>
    bool RunUntil(float seconds, Done done) {
        for (float t = 0; t < seconds; t += kFrame) {
            Step(1, kFrame);
            if (done()) return true;
        }
        return false;
    }

    static Statistics* PlayerStats(RaceManager* race) {
        GameObject* player = race ? race->playerCar.get() : nullptr;
        return player ? player->GetComponent<Statistics>() : nullptr;
    }
};

TEST_F(ShippedRaceTest, EachTrackKeepsItsOwnBestLap) {
    // The oval's quick lap first: had the tracks shared one record, it would block the slower track's.
    struct Race {
        int track;
        const char* key;
    };
    const Race races[] = {{3, "BestTimeFloatGamePlay2_Track3"}, {0, "BestTimeFloatGamePlay2_Track0"}};
    float lapOf[2] = {0, 0};
    for (int r = 0; r < 2; ++r) {
        RaceManager* race = StartRace(races[r].track, 1, 1);
        ASSERT_NE(race, nullptr);
        EXPECT_EQ(race->gameObject()->name, "Track" + std::to_string(races[r].track));
        EXPECT_EQ(Statistics::BestTimeFloatKey(), races[r].key);
        Statistics* player = PlayerStats(race);
        ASSERT_NE(player, nullptr);
        player->AIMode();
        ASSERT_TRUE(RunUntil(400, [&] { return player->finishedRace; })) << "track " << races[r].track;
        lapOf[r] = player->prevLapCounter;
        ASSERT_TRUE(PlayerPrefs::HasKey(races[r].key)) << races[r].key;
        EXPECT_NEAR(PlayerPrefs::GetFloat(races[r].key), lapOf[r], 0.01f);
        EXPECT_EQ(PlayerPrefs::GetString(Statistics::BestTimeKey()), RaceManager::FormatTime(lapOf[r]));
    }
    EXPECT_GT(lapOf[1], lapOf[0]) << "the second track's lap is the slower one";
    EXPECT_NEAR(PlayerPrefs::GetFloat(races[0].key), lapOf[0], 0.01f) << "the first track's record stays";
    EXPECT_FALSE(PlayerPrefs::HasKey("BestTimeFloatGamePlay2_Tracks")) << "the grouping object owns no record";
    EXPECT_FALSE(PlayerPrefs::HasKey("BestTimeFloatGamePlay2"));
}

TEST_F(ShippedRaceTest, AnAICarOvertakesASlowPlayerCar) {
    RaceManager* race = StartRace(0, 1, 1);
    ASSERT_NE(race, nullptr);
    Statistics* player = PlayerStats(race);
    ASSERT_NE(player, nullptr);
    Statistics* rival = nullptr;
    for (Statistics* stats : Object::FindObjectsOfType<Statistics>())
        if (stats != player) rival = stats;
    ASSERT_NE(rival, nullptr);
    ASSERT_NE(player->transform()->parent(), nullptr) << "the player's car sits in a group, as shipped";
    ASSERT_TRUE(RunUntil(30, [&] { return race->raceStarted; }));

    // The player stays put (no input); the AI car is put 10 m straight behind it.
    Transform* car = player->transform();
    Transform* ai = rival->transform();
    ai->SetPosition(car->position() - car->forward() * 10);
    ai->SetRotation(car->rotation());
    if (auto* body = rival->GetComponent<Rigidbody>()) {
        body->SetVelocity(Vector3());
        body->SetAngularVelocity(Vector3());
    }
    bool overtook = false;
    bool sawIt = false;
    RunUntil(12, [&] {
        auto* driver = rival->GetComponent<OpponentControl>();
        if (driver && driver->overtakeTarget.get() == car) sawIt = true;
        overtook = Vector3::Dot(ai->position() - car->position(), car->forward()) > 10;
        return overtook;
    });
    EXPECT_TRUE(sawIt) << "the AI takes the player's car for a racer to overtake";
    EXPECT_TRUE(overtook) << "the AI car is past the stopped player within 12 s";
    EXPECT_EQ(rival->respawns, 0) << "passed on its own, not put back on the route";
}

TEST_F(ShippedRaceTest, EveryRacerSlipstreamsWithARayAtBodyHeight) {
    RaceManager* race = StartRace(3, 1, 3);
    ASSERT_NE(race, nullptr);
    int racers = 0;
    for (Statistics* stats : Object::FindObjectsOfType<Statistics>()) {
        ++racers;
        float height = -1;
        if (auto* car = stats->GetComponent<Car_Controller>()) {
            EXPECT_TRUE(car->enableSlipstream) << stats->gameObject()->name;
            height = car->slipstreamRayHeight;
        } else if (auto* bike = stats->GetComponent<Motorbike_Controller>()) {
            EXPECT_TRUE(bike->enableSlipstream) << stats->gameObject()->name;
            height = bike->slipstreamRayHeight;
        }
        // A following car's ray at that height, from just behind, meets this racer.
        Transform* t = stats->transform();
        RaycastHit hit;
        const Vector3 from = t->position() - t->forward() * 3 + Vector3(0, height, 0);
        ASSERT_TRUE(Physics::Raycast(from, t->forward(), hit, 4)) << stats->gameObject()->name;
        EXPECT_EQ(Statistics::OwnerOf(hit.transform), stats) << stats->gameObject()->name;
    }
    EXPECT_EQ(racers, 4);
}

}  // namespace
