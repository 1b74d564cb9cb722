#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/storage/PlayerPrefs.h"
#include "presentation/cameras/CameraManager.h"
#include "race/PlayerData.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "replay/ReplayManager.h"
#include "shell/GameData.h"
#include "shell/GameManager.h"
#include "support/RaceFixture.h"
#include "vehicles/OpponentControl.h"
#include "vehicles/PlayerControl.h"

namespace {

// Race time counts from the moment Start returns, so RaceTime means nothing in a test that hasn't
// called Start. Time::time itself also includes the frames played before the start.
class RaceRulesTest : public RaceTest {
protected:
    float RaceTime() const { return Time::time - startedAt; }
    void Start() {
        RunToStart();
        startedAt = Time::time;
    }
    float startedAt = 0;
};

// Counts the switches to the cinematic camera.
class CountingCameras : public CameraManager {
    PITLANE_OBJECT(CountingCameras, CameraManager)
public:
    int cinematic = 0;
    void ActivateCinematicCamera() override { ++cinematic; }
};

}  // namespace

PITLANE_DEFINE_TYPE(CountingCameras)
void CountingCameras::Reflect(TypeBuilder<CountingCameras>&) {}

namespace {

TEST_F(RaceRulesTest, FormatTimeShowsMinutesSecondsAndHundredths) {
    struct Case {
        float seconds;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "00:00:00"}, Case{59.999f, "00:59:99"}, Case{3600, "60:00:00"}, Case{83.456f, "01:23:45"},
          Case{61.5f, "01:01:50"}, Case{0.009f, "00:00:00"}, Case{5999.99f, "99:59:99"}, Case{6000, "100:00:00"},
          Case{6061.25f, "101:01:25"},
          // An elimination timer runs on below zero: a minus in front, never in every field.
          Case{-175.745f, "-02:55:74"}, Case{-0.5f, "-00:00:50"}, Case{-61.5f, "-01:01:50"}, Case{-0.004f, "00:00:00"},
          Case{-6000, "-100:00:00"},
          // No clock shows these.
          Case{NAN, "--:--:--"}, Case{INFINITY, "--:--:--"}, Case{-INFINITY, "--:--:--"}, Case{1e30f, "--:--:--"}})
        EXPECT_EQ(RaceManager::FormatTime(c.seconds), c.text) << c.seconds;
}

TEST_F(RaceRulesTest, TheLastRacerIsEliminatedEveryMinuteEvenBehindThePlayersFailScreen) {
    MakeSession(3, 99, 1);  // elimination, three racers
    // The numbers fix the order of the field: the player has the lowest, 18, so it goes first,
    // then Green with 22, and Blue with 25 stays in.
    RaceManager* race = MakeStadiumRace(18, {{"Blue", 25}, {"Green", 22}});
    race->gameObject()->AddComponent<ReplayManager>();
    // A child object, because the layer change on elimination has to reach the parts of the car
    // and not just its root.
    GameObject* body = GameObject::Create("Body");
    body->transform()->SetParent(player->transform(), false);
    Start();
    EXPECT_EQ(ReplayManager::instance->replayState, ReplayState::Recording);

    // The limit of 70 s leaves room for one elimination period of 60 s but not for two, so a
    // missed first elimination fails here instead of passing at 120 s.
    ASSERT_TRUE(RunUntil([&] { return PlayerStats()->knockedOut; }, 70));
    EXPECT_NEAR(RaceTime(), 60, 0.05f);
    EXPECT_EQ(race->_raceState, RaceState::KnockedOut);
    EXPECT_EQ(ui->failTitle, "ELIMINATED");
    EXPECT_EQ(ui->failReason, "You were eliminated from the race.");
    EXPECT_TRUE(ui->HasMessage("You eliminated."));
    EXPECT_EQ(ReplayManager::instance->replayState, ReplayState::NONE) << "recording stops";
    EXPECT_FALSE(player->GetComponent<PlayerControl>()->enabled());
    EXPECT_TRUE(player->GetComponent<OpponentControl>()->enabled()) << "the car drives on under AI";
    EXPECT_EQ(body->layer, LayerMask::NameToLayer("IgnoreCollision"));
    EXPECT_EQ(RankManager::instance->currentRacers, 2);
    EXPECT_FLOAT_EQ(race->eliminationCounter, race->eliminationTime) << "it starts over";

    Statistics* green = Racer("Green");
    ASSERT_TRUE(RunUntil([&] { return green->knockedOut; }, 70));
    EXPECT_NEAR(RaceTime(), 120, 0.05f);
    EXPECT_EQ(RankManager::instance->currentRacers, 1);
    // Longer than a full period, so a third elimination would have happened by now if the last
    // racer could be removed.
    RunSeconds(70);
    EXPECT_FALSE(Racer("Blue")->knockedOut) << "the last racer in is never eliminated";
    EXPECT_FALSE(race->raceCompleted) << "only the player wins by being the last one left";
    // Racers that are out stand behind the live one, the latest to go first: Green left at 120 s
    // and the player at 60 s.
    EXPECT_EQ(Standings(), (std::vector<std::string>{"Blue", "Green", "Test Car"}));
}

TEST_F(RaceRulesTest, InALapKnockoutTheLastRacerGoesWhenTheOthersHaveCompletedTheLap) {
    MakeSession(2, 4, 0);  // two racers, so one lap
    RaceManager* race = MakeStadiumRace(20, {{"Blue", 26}});
    Start();
    ASSERT_TRUE(RunUntil([&] { return PlayerStats()->knockedOut; }, 60));
    // With a single lap, completing it is also finishing the race, so Blue is already a finisher
    // at the moment the player goes out.
    EXPECT_TRUE(Racer("Blue")->finishedRace);
    EXPECT_EQ(race->_raceState, RaceState::KnockedOut);
    EXPECT_EQ(ui->failTitle, "KNOCKED OUT");
    EXPECT_EQ(ui->failReason, "You were knocked out of the race.");
    EXPECT_TRUE(ui->HasMessage("You knocked out."));
    EXPECT_FALSE(race->raceCompleted);
}

TEST_F(RaceRulesTest, RunningOutOfTimeInACheckpointsRaceTimesTheRacerOut) {
    MakeSession(1, 1, 0);
    RaceManager* race = MakeStadiumRace(10, {{"Blue", 26}});
    MakeCheckpoint(CheckpointType::TimeCheckpoint, 200, 10);  // out of the player's reach in 10 s
    Start();
    ASSERT_TRUE(RunUntil([&] { return PlayerStats()->knockedOut; }, 20));
    // The player gains no time on the way, so it goes out exactly when the initial allowance is
    // used up.
    EXPECT_NEAR(RaceTime(), race->initialCheckpointTime, 0.05f);
    EXPECT_EQ(ui->failTitle, "TIMED OUT");
    EXPECT_EQ(ui->failReason, "You ran out of time.");
    // Counted, not just looked up, so a time-out announced again on later frames would fail.
    EXPECT_EQ(ui->CountMessages("You timed out."), 1);
    // Both timers are read at the moment of the time-out and compared two seconds later, while the
    // race is still running for Blue.
    const float left = PlayerStats()->lapTimeCounter;
    const float total = PlayerStats()->totalTimeCounter;
    RunSeconds(2);
    EXPECT_FLOAT_EQ(PlayerStats()->lapTimeCounter, left) << "an out racer's timers stop";
    EXPECT_FLOAT_EQ(PlayerStats()->totalTimeCounter, total);
    EXPECT_FALSE(Racer("Blue")->knockedOut) << "the bonus kept the other racer in";
}

TEST_F(RaceRulesTest, RewardsArePaidIntoTheWalletAndTheProfileAndUnlocksAreStoredOnce) {
    MakeSession(0, 0, 0);
    GameData* profile = MakeProfile(200);
    // Position 1 takes the first entry, so a position is one more than its index here. An empty
    // name means that the entry unlocks nothing of that kind.
    RaceManager* race = MakeStadiumRace(20, {{"Blue", 20}}, [](RaceManager& r) {
        r.raceRewards = {{1500, "Vehicle_Bolt", ""}, {500, "", ""}, {250, "", "Track_Harbour"}};
    });
    Step(1);
    // Written after the first frame, and the payout still adds to it: 1000 + 1500 = 2500. The
    // profile is a separate balance and goes from 200 to 1700.
    PlayerPrefs::SetInt("Currency", 1000);

    race->CalculateRaceRewards(1);
    EXPECT_EQ(PlayerData::currency, 2500);
    EXPECT_EQ(PlayerPrefs::GetInt("Currency"), 2500);
    EXPECT_EQ(profile->Coins, 1700);
    EXPECT_NE(PlayerPrefs::GetString("GameData").find("\"Coins\":1700"), std::string::npos) << "the profile was saved";
    EXPECT_EQ(PlayerPrefs::GetInt("Vehicle_Bolt"), 1);
    // One payout gives an entry for the money and another for each new unlock, in that order. The
    // money entry leaves its vehicle field empty, and its amount has a thousands separator.
    ASSERT_EQ(ui->rewards.size(), 2u);
    EXPECT_EQ(ui->rewards[0].currency, "1,500");
    EXPECT_EQ(ui->rewards[0].vehicle, "");
    EXPECT_EQ(ui->rewards[1].vehicle, "Vehicle_Bolt");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Reward Currency : 1500"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Reward Vehicle : Vehicle_Bolt"));

    // A second win pays again but shows no unlock already owned.
    race->CalculateRaceRewards(1);
    EXPECT_EQ(PlayerData::currency, 4000);
    // Two entries from the first win plus the money of the second make three; the vehicle is
    // stored already and adds none.
    EXPECT_EQ(ui->rewards.size(), 3u);

    race->CalculateRaceRewards(3);
    EXPECT_EQ(PlayerPrefs::GetInt("Track_Harbour"), 1);
    EXPECT_EQ(ui->rewards.back().track, "Track_Harbour");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Reward Track : Track_Harbour"));

    const size_t shown = ui->rewards.size();
    // One position past the three entries and two below the first. All must leave the wallet at
    // 4250, which is 4000 plus the 250 for third place.
    for (int beyond : {4, 0, -1}) race->CalculateRaceRewards(beyond);
    EXPECT_EQ(ui->rewards.size(), shown) << "no reward beyond the list";
    EXPECT_EQ(PlayerData::currency, 4250);
}

TEST_F(RaceRulesTest, ThePlayersFinishPaysOnceAndCompletesTheRaceThreeSecondsLater) {
    MakeSession(0, 0, 0);
    GameData* profile = MakeProfile(0);
    RaceManager* race = MakeStadiumRace(20, {{"Blue", 20}}, [](RaceManager& r) { r.raceRewards = {{800, "", ""}}; });
    race->gameObject()->AddComponent<ReplayManager>();
    Start();
    race->EndRace(1);
    // The repeated call must change nothing: a second payout would show as 1600 coins, and a
    // second cleanup as two panel clears.
    race->EndRace(1);
    EXPECT_TRUE(race->raceCompleted);
    EXPECT_EQ(profile->Coins, 800);
    EXPECT_EQ(PlayerData::currency, 800);
    EXPECT_EQ(ui->finishedText, "RACE COMPLETED");
    EXPECT_EQ(ui->racePanelClears, 1);
    EXPECT_EQ(ReplayManager::instance->replayState, ReplayState::NONE);
    RunSeconds(2.9f);
    // The raceCompleted flag is set at once, but the state stays at Racing until the delay is
    // over. The waits of 2.9 s and 0.2 s lie on either side of the three seconds.
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    RunSeconds(0.2f);
    EXPECT_EQ(race->_raceState, RaceState::Complete);
    EXPECT_EQ(ui->panelStates.back().first, RaceState::Complete);
}

TEST_F(RaceRulesTest, TheAutomaticReplayNeedsRecordedFrames) {
    MakeSession(0, 0, 0);
    RaceManager* race = MakeStadiumRace(20, {{"Blue", 20}}, [](RaceManager& r) { r.autoStartReplay = true; });
    auto* replay = race->gameObject()->AddComponent<ReplayManager>();
    auto* cameras = GameObject::Create("Cameras")->AddComponent<CountingCameras>();
    Start();
    race->EndRace(1);
    // Just past the three second delay, when the automatic replay would have begun if there were
    // frames to play.
    RunSeconds(3.1f);
    EXPECT_EQ(replay->replayState, ReplayState::NONE) << "nothing recorded, nothing played";
    EXPECT_EQ(cameras->cinematic, 0);
    EXPECT_TRUE(ui->fades.empty());
    EXPECT_EQ(race->_raceState, RaceState::Complete);

    // With frames: fade, play, cinematic camera, every recorded racer's input off.
    replay->TotalFrames = 500;
    replay->racers = {{player->transform()}, {Racer("Blue")->transform()}};
    const size_t panelCalls = ui->panelStates.size();
    race->AutoStartReplay();
    EXPECT_EQ(race->_raceState, RaceState::Replay);
    EXPECT_EQ(ui->panelStates.size(), panelCalls) << "the HUD is not told of the replay state";
    EXPECT_EQ(replay->replayState, ReplayState::Playing);
    EXPECT_EQ(cameras->cinematic, 1);
    EXPECT_EQ(ui->fades, (std::vector<float>{0.5f}));
    EXPECT_FALSE(Racer("Blue")->GetComponent<OpponentControl>()->enabled());
    EXPECT_FALSE(player->GetComponent<PlayerControl>()->enabled());
}

TEST_F(RaceRulesTest, ARespawnedRacerPassesThroughOthersForThreeSeconds) {
    MakeSession(0, 0, 0);
    RaceManager* race = MakeStadiumRace(20, {{"Blue", 20}});
    GameObject* body = GameObject::Create("Body");
    body->transform()->SetParent(player->transform(), false);
    Transform* node = circuit->Waypoints()[5];
    // Called before the start on purpose: it must neither change the layer nor count as a respawn.
    race->RespawnRacer(player->transform(), node, 3);
    Step(1);
    EXPECT_EQ(body->layer, 0) << "ignored before the start";
    Start();
    player->GetComponent<TestDriver>()->drive = false;
    const int ignore = LayerMask::NameToLayer("IgnoreCollision");
    race->RespawnRacer(player->transform(), node, 3);
    // The car is put 0.1 above the waypoint, and the check allows a thousandth of a unit.
    EXPECT_LT((player->transform()->position() - (node->position() + Vector3(0, 0.1f, 0))).magnitude(), 1e-3f);
    RunSeconds(1);
    race->RespawnRacer(player->transform(), node, 3);
    // Each respawn runs its own three second wait. The first began at 0 s and the second at 1 s,
    // so at 3.1 s the first has ended and restored the layer, although the second would last until
    // 4 s.
    RunSeconds(2.1f);
    EXPECT_EQ(body->layer, 0) << "the first routine's wait gives the layer back";
    race->RespawnRacer(player->transform(), node, 3);
    EXPECT_EQ(body->layer, ignore);
    EXPECT_EQ(player->GetComponent<Statistics>()->respawns, 3)
        << "each respawn counts, the ignored one before the start does not";
}

}  // namespace
