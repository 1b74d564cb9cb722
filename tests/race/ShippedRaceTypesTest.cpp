#include <gtest/gtest.h>

#include <string>

#include "race/DriftPointController.h"
#include "race/RankManager.h"
#include "race/TimeTrialConfig.h"
#include "replay/ShippedReplay.h"
#include "vehicles/Car_Controller.h"

// The time-trial, speed-trap and drift races on the shipped tracks, as `pitlane race --type` plays them.
namespace {

class ShippedRaceTypesTest : public ShippedReplayTest {};

TEST_F(ShippedRaceTypesTest, ATimeTrialRunsUpUntimedAndTimesFromTheLine) {
    RaceManager* race = StartRace(0, 3, 1, "TimeTrial");
    ASSERT_NE(race, nullptr);
    Statistics* player = PlayerStats(race);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->GetComponent<TimeTrialConfig>(), nullptr);
    ASSERT_NE(race->timeTrialStartPoint, nullptr) << "the track builder places the run-up's start";
    EXPECT_LT((player->transform()->position() - race->timeTrialStartPoint->position()).magnitude(), 1.0f);

    Step(1, kFrame);
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_TRUE(player->GetComponent<Car_Controller>()->controllable);
    float runUp = 0;
    ASSERT_TRUE(RunUntil(60, [&] {
        runUp += kFrame;
        return race->raceStarted;
    }));
    EXPECT_GT(runUp, 1.0f) << "a run-up, not a standing start";
    EXPECT_LT(player->lapTimeCounter, 0.1f) << "the run-up is untimed";
    EXPECT_TRUE(RunUntil(2, [&] { return !player->GetComponent<TimeTrialConfig>(); }))
        << "gone a second after the line";
}

TEST_F(ShippedRaceTypesTest, SpeedTrapsAndDriftsScoreOnTheShippedTracks) {
    struct Case {
        int track;
        const char* type;
        int laps;
    };
    for (const Case& c : {Case{0, "SpeedTrap", 1}, Case{3, "SpeedTrap", 1}, Case{3, "Drift", 2}, Case{4, "Drift", 2}}) {
        SCOPED_TRACE(std::string(c.type) + " on track " + std::to_string(c.track));
        RaceManager* race = StartRace(c.track, c.laps, 1, c.type);
        ASSERT_NE(race, nullptr);
        Statistics* player = PlayerStats(race);
        ASSERT_NE(player, nullptr);
        player->AIMode();
        auto* drift = player->GetComponent<DriftPointController>();
        if (std::string(c.type) == "Drift") {
            ASSERT_NE(drift, nullptr) << "the drift race gives the car its scorer";
            EXPECT_TRUE(drift->enabled());
            EXPECT_LT(race->bronzeDriftPoints, race->silverDriftPoints);
            EXPECT_LT(race->silverDriftPoints, race->goldDriftPoints);
        } else {
            EXPECT_EQ(drift, nullptr);
        }
        ASSERT_TRUE(RunUntil(400, [&] { return player->finishedRace; }));
        if (drift) {
            EXPECT_GT(drift->totalDriftPoints, 0) << "the AI line slides enough to score";
        } else {
            EXPECT_GT(player->speedRecord, 50) << "every trap passed adds the speed there";
        }
        PlayerPrefs::DeleteAll();
    }
}

}  // namespace
