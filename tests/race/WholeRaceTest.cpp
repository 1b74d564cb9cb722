/*
 * Drives complete races through the race, ranking, statistics and reward code, and checks who
 * finishes, who drops out and when, and what the player earns. Race() builds the session, rewards,
 * gates and drivers and runs to the start, so a test calls it before anything else. The tests then
 * advance time with RunUntil or RunSeconds and read the results from the racers, the rank manager,
 * the wallet and the profile. Knockouts() turns recorded UI messages into race times. The expected
 * orders follow from the speeds, so changing a speed can change a result.
 */
#include <gtest/gtest.h>

#include <iostream>

#include "platform/core/Time.h"
#include "platform/storage/PlayerPrefs.h"
#include "race/PlayerData.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "shell/GameData.h"
#include "shell/GameManager.h"
#include "support/RaceFixture.h"

namespace {

// Whole races of the four menu race types, decided by the drivers' speeds.
class WholeRaceTest : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        // The coin checks compare totals, not gains, so they rely on a new profile that starts
        // without coins.
        profile = MakeProfile(0);
    }

    // `timeCheckpoints`: gates along the route, 12 s each.
    RaceManager* Race(int raceType, int laps, float playerSpeed, const std::vector<Entrant>& opponents,
                      const std::vector<float>& timeCheckpoints = {}) {
        // Both counts are passed as one less than the number meant: 2 for laps gives the circuit
        // test three laps, and three opponents are passed as 2.
        MakeSession(raceType, laps, static_cast<int>(opponents.size()) - 1);
        // The rewards stand in finishing order: first place earns 1000 and the Vehicle_Bolt key,
        // second earns 500.
        RaceManager* race = MakeStadiumRace(playerSpeed, opponents, [&](RaceManager& r) {
            r.raceRewards = {{1000, "Vehicle_Bolt", ""}, {500, "", ""}, {250, "", "Track_Harbour"}};
        });
        for (float at : timeCheckpoints) MakeCheckpoint(CheckpointType::TimeCheckpoint, at, 12);
        RunToStart();
        // Taken once RunToStart returns, so that knock-out times count from the start of racing.
        startedAt = Time::time;
        return race;
    }

    // Race time of each knock-out message, in order.
    std::vector<std::pair<std::string, float>> Knockouts() const {
        std::vector<std::pair<std::string, float>> out;
        // Each way of dropping out has its own wording, so all three endings are tried. Asking for
        // a text longer than the ending makes sure that a name stands before it.
        for (const auto& m : ui->messages)
            for (const char* suffix : {" eliminated.", " knocked out.", " timed out."})
                if (m.text.size() > std::string(suffix).size() && m.text.ends_with(suffix))
                    out.emplace_back(m.text, m.at - startedAt);
        return out;
    }

    // Entrants are looked up by vehicle, but messages carry the racer's name, so expected texts
    // are built through this.
    std::string NameOf(const std::string& vehicle) const { return Racer(vehicle)->racerDetails.racerName; }

    // The standings as the results screen lists them, for the test log.
    void Print(const std::string& title) const {
        std::cout << "[ race ] " << title << "\n";
        int position = 1;
        for (const Ranker& record : RankManager::instance->racerRanks) {
            Statistics* s = record.racer ? record.racer->GetComponent<Statistics>() : nullptr;
            if (!s) continue;
            // The lap field is the lap being driven, so one less is the number completed: after
            // three laps it stands at 4.
            std::cout << "[ race ]   " << position++ << ". " << s->racerDetails.racerName << " ("
                      << s->racerDetails.vehicleName << ") "
                      << (s->knockedOut     ? "out"
                          : s->finishedRace ? "finished " + s->totalRaceTime
                                            : "running")
                      << ", laps " << s->lap - 1 << ", best " << s->bestLapTime << "\n";
        }
        for (const auto& [text, at] : Knockouts()) std::cout << "[ race ]   " << at << " s: " << text << "\n";
        std::cout << "[ race ]   wallet " << PlayerData::currency << ", profile coins " << profile->Coins << "\n";
    }

    // The race can be Complete while slower cars still drive, so tests wait for this before they
    // compare full standings.
    bool AllDone() const {
        for (Statistics* racer : Racers())
            if (!racer->finishedRace && !racer->knockedOut) return false;
        return true;
    }

    GameData* profile = nullptr;
    float startedAt = 0;
};

// Speeds of 25, 24, 22 and 20 put the player, at 24, second behind Blue.
TEST_F(WholeRaceTest, CircuitFinishesInSpeedOrderAndPaysSecondPlace) {
    RaceManager* race = Race(0, 2, 24, {{"Blue", 25}, {"Green", 22}, {"Red", 20}});
    ASSERT_TRUE(RunUntil([&] { return race->_raceState == RaceState::Complete; }, 120));
    EXPECT_EQ(PlayerStats()->rank, 2);
    EXPECT_EQ(PlayerStats()->lap, 4);
    ASSERT_TRUE(RunUntil([&] { return AllDone(); }, 60));
    RunSeconds(1);
    EXPECT_EQ(Standings(), (std::vector<std::string>{"Blue", "Test Car", "Green", "Red"}));
    EXPECT_EQ(PlayerData::currency, 500);
    EXPECT_EQ(profile->Coins, 500);
    EXPECT_FALSE(PlayerPrefs::HasKey("Vehicle_Bolt")) << "the unlock is first place's";
    EXPECT_EQ(ui->CountMessages("Final Lap!"), 1);
    EXPECT_TRUE(Knockouts().empty());
    Print("Circuit, 3 laps");
}

TEST_F(WholeRaceTest, CheckpointsTimeOutTheSlowRacerAndPayTheWinner) {
    // Two gates passed on each of two laps give the checkpoint count of 4 expected below.
    RaceManager* race = Race(1, 1, 26, {{"Blue", 25}, {"Green", 24}, {"Slow", 15}}, {150, 350});
    ASSERT_TRUE(RunUntil([&] { return race->_raceState == RaceState::Complete; }, 120));
    EXPECT_EQ(PlayerStats()->rank, 1);
    ASSERT_TRUE(RunUntil([&] { return AllDone(); }, 60));
    RunSeconds(1);
    EXPECT_EQ(Standings(), (std::vector<std::string>{"Test Car", "Blue", "Green", "Slow"}));
    auto out = Knockouts();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].first, NameOf("Slow") + " timed out.");
    // At a steady 15, Slow needs 150 / 15 = 10 s to reach the first gate, while Blue at 25 needs 6
    // s.
    EXPECT_NEAR(out[0].second, 10, 0.05f) << "before the first gate";
    EXPECT_EQ(PlayerStats()->checkpoint, 4);
    EXPECT_EQ(PlayerData::currency, 1000);
    EXPECT_EQ(profile->Coins, 1000);
    EXPECT_EQ(PlayerPrefs::GetInt("Vehicle_Bolt"), 1);
    Print("Checkpoints, 2 laps");
}

TEST_F(WholeRaceTest, LapKnockoutDropsOneRacerPerLap) {
    // Laps are passed as 0, yet the race gets two: three racers losing one per lap leave a single
    // car after lap 2.
    RaceManager* race = Race(2, 0, 26, {{"Blue", 24}, {"Red", 20}});
    EXPECT_EQ(race->totalLaps, 2);
    Statistics* blue = Racer("Blue");
    ASSERT_TRUE(RunUntil([&] { return Racer("Red")->knockedOut; }, 60));
    // Red goes the moment Blue, second, completes lap 1.
    EXPECT_EQ(blue->lap, 2);
    // The counter restarts with each lap, so a small value shows that Blue has only just crossed
    // the line.
    EXPECT_LT(blue->lapTimeCounter, 0.1f);
    EXPECT_EQ(RankManager::instance->currentRacers, 2);
    ASSERT_TRUE(RunUntil([&] { return race->raceCompleted; }, 120));
    EXPECT_TRUE(PlayerStats()->finishedRace);
    EXPECT_EQ(PlayerStats()->rank, 1);
    EXPECT_TRUE(Racer("Blue")->knockedOut) << "out at the moment the leader finishes";
    auto out = Knockouts();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].first, NameOf("Red") + " knocked out.");
    EXPECT_EQ(out[1].first, NameOf("Blue") + " knocked out.");
    // State, standings and pay are read a few seconds after raceCompleted is set, which gives the
    // race time to reach Complete.
    RunSeconds(4);
    EXPECT_EQ(race->_raceState, RaceState::Complete);
    EXPECT_EQ(Standings(), (std::vector<std::string>{"Test Car", "Blue", "Red"}));
    EXPECT_EQ(RankManager::instance->currentRacers, 1);
    EXPECT_EQ(PlayerData::currency, 1000);
    EXPECT_EQ(PlayerPrefs::GetInt("Vehicle_Bolt"), 1);
    Print("LapKnockout, 3 racers");
}

TEST_F(WholeRaceTest, EliminationLeavesThePlayerAloneAtThreeMinutes) {
    // So high a lap count cannot end the race within the 200 s allowed, so the elimination clock
    // decides it.
    RaceManager* race = Race(3, 99, 26, {{"Blue", 25}, {"Green", 22}, {"Red", 20}});
    ASSERT_TRUE(RunUntil([&] { return race->raceCompleted; }, 200));
    auto out = Knockouts();
    ASSERT_EQ(out.size(), 3u);
    const std::vector<std::string> order{"Red", "Green", "Blue"};
    // The tolerance grows by one 60 Hz frame per minute: about 0.018 s for Red at 60 s and 0.051 s
    // for Blue at 180 s.
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(out[k].first, NameOf(order[k]) + " eliminated.");
        // Each minute is counted down frame by frame, so an elimination may come a frame after it.
        EXPECT_NEAR(out[k].second, 60.0f * static_cast<float>(k + 1), 0.001f + static_cast<float>(k + 1) / 60.0f);
    }
    EXPECT_TRUE(PlayerStats()->finishedRace);
    EXPECT_EQ(PlayerStats()->rank, 1);
    RunSeconds(3.1f);
    EXPECT_EQ(race->_raceState, RaceState::Complete);
    EXPECT_EQ(Standings(), (std::vector<std::string>{"Test Car", "Blue", "Green", "Red"}));
    EXPECT_EQ(PlayerData::currency, 1000);
    EXPECT_EQ(profile->Coins, 1000);
    Print("Elimination, 4 racers");
}

TEST_F(WholeRaceTest, EliminationEndsOnItsLapCountBeforeAnyoneIsEliminated) {
    // One lap, quicker than the first minute's elimination: the lap count decides the race.
    RaceManager* race = Race(3, 0, 26, {{"Blue", 25}, {"Red", 20}});
    EXPECT_EQ(race->totalLaps, 1);
    ASSERT_TRUE(RunUntil([&] { return race->raceCompleted; }, 120));
    // Read on the frame where RunUntil stops, because the runs further down move the clock on.
    const float finishedAt = Time::time - startedAt;
    EXPECT_LT(finishedAt, race->eliminationTime) << "the lap ends before the first elimination";
    EXPECT_TRUE(PlayerStats()->finishedRace);
    EXPECT_EQ(PlayerStats()->lap, 2);
    EXPECT_EQ(PlayerStats()->rank, 1);
    EXPECT_TRUE(Knockouts().empty());
    // The race is already won here, but the others must still get home by finishing and not by
    // being eliminated.
    ASSERT_TRUE(RunUntil([&] { return AllDone(); }, 60));
    for (const char* name : {"Blue", "Red"}) {
        EXPECT_TRUE(Racer(name)->finishedRace) << name;
        EXPECT_FALSE(Racer(name)->knockedOut) << name;
    }
    RunSeconds(4);
    EXPECT_EQ(race->_raceState, RaceState::Complete);
    EXPECT_EQ(Standings(), (std::vector<std::string>{"Test Car", "Blue", "Red"}));
    EXPECT_EQ(PlayerData::currency, 1000);
    Print("Elimination, 1 lap");
}

}  // namespace
