#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/Transform.h"
#include "race/ProgressTracker.h"
#include "race/RankManager.h"
#include "race/TimeTrialConfig.h"
#include "replay/GhostVehicle.h"
#include "replay/ReplayFile.h"
#include "replay/ShippedReplay.h"
#include "vehicles/OpponentControl.h"

// Notes every collision of the car it sits on, by the name of what it hit.
class CollisionLog : public Behaviour {
    PITLANE_OBJECT(CollisionLog, Behaviour)
public:
    int ghostHits = 0;  // contacts with any part of a car named "Ghost"
    void OnCollisionEnter(const Collision& collision) override {
        for (Transform* part = collision.transform; part; part = part->parent())
            if (part->gameObject()->name == "Ghost") ++ghostHits;
    }
};

PITLANE_DEFINE_TYPE(CollisionLog)
void CollisionLog::Reflect(TypeBuilder<CollisionLog>&) {}

namespace {

class GhostVehicleTest : public ShippedReplayTest {
protected:
    void SetUp() override {
        ShippedReplayTest::SetUp();
        RegisterType<CollisionLog>();
    }

    static GameObject* Ghost(RaceManager* race) { return race->activeGhostCar.get(); }
};

TEST_F(GhostVehicleTest, TheSecondLapStartsWithAGhostDrivingTheFirstOneThatTouchesNothing) {
    RaceManager* race = StartRace(3, 3, 1, "TimeTrial");
    ASSERT_NE(race, nullptr);
    ASSERT_EQ(race->_raceType, RaceType::TimeTrial);
    Statistics* player = PlayerStats(race);
    ASSERT_NE(player, nullptr);
    GameObject* car = player->gameObject();
    ASSERT_NE(car->GetComponent<TimeTrialConfig>(), nullptr) << "the run-up";
    GhostVehicle* recorder = car->GetComponent<GhostVehicle>();
    ASSERT_NE(recorder, nullptr);
    auto* hits = car->AddComponent<CollisionLog>();

    // The run-up: no timing, no recording, until the line.
    ASSERT_TRUE(RunUntil(60, [&] { return race->raceStarted; }));
    EXPECT_TRUE(recorder->record);
    EXPECT_EQ(player->lap, 1);
    // The line hands the car to the player; a driver stands in once the run-up has left the car.
    ASSERT_TRUE(RunUntil(2, [&] { return !car->GetComponent<TimeTrialConfig>(); }));
    player->AIMode();

    // Count the steps of lap 1 as the lap logic will see them.
    size_t lapFrames = 0;
    ASSERT_TRUE(RunUntil(200, [&] {
        if (player->lap == 1) lapFrames = recorder->vehicleState.size();
        return player->lap == 2;
    }));
    GameObject* ghost = Ghost(race);
    ASSERT_NE(ghost, nullptr) << "a ghost at the start of lap 2";
    auto* playing = ghost->GetComponent<GhostVehicle>();
    ASSERT_NE(playing, nullptr);
    EXPECT_TRUE(playing->play);
    EXPECT_FALSE(playing->record);
    EXPECT_GT(lapFrames, 1000u);
    EXPECT_NEAR(static_cast<double>(playing->vehicleState.size()), static_cast<double>(lapFrames), 1.0)
        << "the ghost carries lap 1";
    EXPECT_EQ(recorder->vehicleStateCache.size(), playing->vehicleState.size());
    EXPECT_LE(recorder->vehicleState.size(), 1u) << "the car records lap 2 from its first step";

    // No racer any more: no statistics, no tracker, not in the standings, out of everyone's way.
    EXPECT_TRUE(ghost->GetComponentsInChildren<Statistics>(true).empty());
    EXPECT_TRUE(ghost->GetComponentsInChildren<ProgressTracker>(true).empty());
    const int ignore = LayerMask::NameToLayer("IgnoreCollision");
    for (Collider* part : ghost->GetComponentsInChildren<Collider>(true)) EXPECT_EQ(part->gameObject()->layer, ignore);
    for (AudioSource* source : ghost->GetComponentsInChildren<AudioSource>(true)) EXPECT_TRUE(source->mute);
    EXPECT_EQ(ghost->transform()->Find("BrakeLights"), nullptr);
    Step(1, kFrame);
    if (RankManager* standings = RankManager::instance) {
        standings->RefreshRacerCount();
        EXPECT_EQ(standings->currentRacers, 1);
    }

    // It drives lap 1 frame by frame, from frame 1, in step with the player's lap 2. The player lets go
    // of the wheel so no faster lap replaces the ghost before it is through; it stays on the ghost's line.
    car->GetComponent<OpponentControl>()->SetEnabled(false);
    const std::vector<VehicleState> lap = playing->vehicleState;
    float worst = 0;
    int shown = 0;
    Ref<GameObject> handle = ghost;
    while (handle && shown < 5000) {
        const int k = playing->CurrentFrame;
        if (k > 0 && k + 1 < static_cast<int>(lap.size()))
            worst = std::max(worst,
                             (ghost->transform()->position() - lap[static_cast<size_t>(k + 1)].Position).magnitude());
        Step(1, kFrame);
        ++shown;
    }
    EXPECT_LT(worst, 0.05f) << "the ghost left the recorded line";
    EXPECT_FALSE(handle) << "the ghost leaves at the end of its lap";
    EXPECT_NEAR(shown, static_cast<int>(lap.size()) - 2, 2) << "frames 1 to N - 2, one per step";

    // The ghost started on top of the player at the line and drove the same line: never a contact.
    EXPECT_EQ(hits->ghostHits, 0);
}

TEST_F(GhostVehicleTest, TheKeptBestLapRacesTheFirstLapOfTheNextVisit) {
    struct Case {
        const char* what;
        std::string track;  // written into the kept file
        bool ghost;         // a ghost at the line
    };
    for (const Case& c :
         {Case{"this track's lap", "GamePlay2_Track3", true}, Case{"another track's lap", "GamePlay2_Track0", false}}) {
        SCOPED_TRACE(c.what);
        ReplayFile kept;
        kept.track = c.track;
        ReplayFile::Racer lap;
        lap.frames.resize(400);
        kept.racers.push_back(lap);
        std::filesystem::create_directories(dataDir() + "/ghosts");
        ASSERT_EQ(kept.Write(dataDir() + "/ghosts/GamePlay2_Track3.plghost"), "");

        RaceManager* race = StartRace(3, 3, 1, "TimeTrial");
        ASSERT_NE(race, nullptr);
        ASSERT_TRUE(RunUntil(60, [&] { return race->raceStarted; }));
        GameObject* ghost = Ghost(race);
        EXPECT_EQ(ghost != nullptr, c.ghost);
        if (ghost) {
            EXPECT_EQ(ghost->GetComponent<GhostVehicle>()->vehicleState.size(), 400u);
            EXPECT_TRUE(ghost->GetComponentsInChildren<TimeTrialConfig>(true).empty()) << "the copy starts nothing";
        } else {
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "was recorded on GamePlay2_Track0, not on GamePlay2_Track3"));
        }
        EXPECT_TRUE(PlayerStats(race)->GetComponent<GhostVehicle>()->vehicleState.size() <= 1)
            << "the car records its own first lap";
    }
}

TEST_F(GhostVehicleTest, ALapIsKeptOnlyWhenQuickerThanTheKeptOne) {
    RaceManager* race = StartRace(3, 3, 1, "TimeTrial");
    ASSERT_NE(race, nullptr);
    auto* car = PlayerStats(race)->GetComponent<GhostVehicle>();
    car->record = true;
    auto keptFrames = [&] {
        std::string error;
        std::optional<ReplayFile> kept = ReplayFile::Read(GhostVehicle::BestLapPath(), error);
        return kept ? kept->racers.at(0).frames.size() : 0;
    };
    for (size_t frames : {500u, 600u, 450u}) {
        car->vehicleState.assign(frames, VehicleState{});
        car->CacheValues();
    }
    EXPECT_EQ(keptFrames(), 450u) << "500 kept, 600 slower and left out, 450 quicker";
}

TEST_F(GhostVehicleTest, TheLapCacheKeepsTheBestLap) {
    // Cache, restore and clear as the lap logic combines them at each lap end.
    GameObject* car = GameObject::Create("Car");
    auto* ghost = car->AddComponent<GhostVehicle>();
    auto lapOf = [](int frames, float x) {
        std::vector<VehicleState> lap(static_cast<size_t>(frames));
        for (VehicleState& frame : lap) frame.Position.x = x;
        return lap;
    };
    ghost->vehicleState = lapOf(10, 1);
    ghost->CacheValues();  // lap 1: the first best
    ghost->ClearValues();
    EXPECT_TRUE(ghost->vehicleState.empty());

    ghost->vehicleState = lapOf(8, 2);  // a faster lap 2
    ghost->CacheValues();
    ghost->ClearValues();
    EXPECT_EQ(ghost->vehicleStateCache.size(), 8u);

    ghost->vehicleState = lapOf(12, 3);  // a slower lap 3: the ghost drives lap 2 again
    ghost->UseCachedValues();
    ASSERT_EQ(ghost->vehicleState.size(), 8u);
    EXPECT_FLOAT_EQ(ghost->vehicleState.front().Position.x, 2);

    // Without a best lap there is nothing to restore.
    auto* fresh = GameObject::Create("Other")->AddComponent<GhostVehicle>();
    fresh->vehicleState = lapOf(5, 4);
    fresh->UseCachedValues();
    EXPECT_EQ(fresh->vehicleState.size(), 5u);
}

TEST_F(GhostVehicleTest, ALapOfFewerThanThreeFramesGivesAGhostThatLeavesAtOnce) {
    GameObject* copy = GameObject::Create("Ghost");
    copy->AddComponent<Rigidbody>();
    Ref<GameObject> handle = copy;
    auto* ghost = copy->AddComponent<GhostVehicle>();
    ghost->vehicleState.resize(2);
    ghost->StartGhost();
    Step(2, kFrame);
    EXPECT_FALSE(handle) << "destroyed on its first step";
}

}  // namespace
