/*
 * Checks how Statistics follows a racer: nodes and laps, best times, wrong-way and upside-down
 * respawns, checkpoints, and the switch between player and AI driving. Most tests call
 * MakeSession, then MakeStadiumRace, then RunToStart, and step the simulation at 60 frames a
 * second until the state they want appears. A TestDriver carries the player along the route, and
 * tests steer the outcome through its speed, distance and drive fields. Messages are read back
 * from the fixture's ui and stored laps from PlayerPrefs. The last test needs no race and compares
 * the two wrong-way calculations directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "platform/core/Quaternion.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/SceneManager.h"
#include "platform/storage/PlayerPrefs.h"
#include "presentation/audio/SoundManager.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "shell/GameManager.h"
#include "support/RaceFixture.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/OpponentControl.h"
#include "vehicles/PlayerControl.h"

namespace {

class StatisticsTest : public RaceTest {
protected:
    // The driver is looked up afresh on each call and not checked, so this may be used only after
    // the player has been made with one.
    TestDriver* Driver() { return player->GetComponent<TestDriver>(); }
};

// Counts the sounds the statistics ask for.
class CountingSounds : public SoundManager {
    PITLANE_OBJECT(CountingSounds, SoundManager)
public:
    int played = 0;
    // The base class is not called: the request is counted and nothing is played, so a null clip
    // does no harm here.
    void PlayDefaultSound(std::shared_ptr<AudioClip>) override { ++played; }
};

}  // namespace

PITLANE_DEFINE_TYPE(CountingSounds)
void CountingSounds::Reflect(TypeBuilder<CountingSounds>&) {}

namespace {

TEST_F(StatisticsTest, NodesArePassedStrictlyInOrderAndTheLineCountsOnlyAfterTheLastNode) {
    // The first number picks the race type. The second is one less than the laps to drive, so 2
    // means three laps and 3 means four.
    MakeSession(0, 2, 0);
    // The player drives at 25 and the one opponent, A, at 20. Distances in these tests follow from
    // such speeds: 25 for 12 seconds is 300 metres.
    MakeStadiumRace(25, {{"A", 20}});
    Statistics* stats = PlayerStats();
    Step(1);
    ASSERT_EQ(stats->path.size(), static_cast<size_t>(kStadiumNodes));
    EXPECT_EQ(stats->lastPassedNode.get(), stats->path.front().get());
    RunToStart();

    // Seeded with the current node so that back() is valid on the first poll and only changes are
    // added after it.
    std::vector<int> sequence{stats->currentNodeNumber};
    bool lapBeforeLastNode = false;
    RunUntil(
        [&] {
            // Frames spent heading for the same node add nothing. The poll has to run on each
            // step, or a node passed in between would look like a skipped one.
            if (stats->currentNodeNumber != sequence.back()) sequence.push_back(stats->currentNodeNumber);
            // A lap counted while fewer numbers than there are nodes have been seen would mean the
            // start line was taken for a finished lap.
            if (stats->lap > 1 && sequence.size() < static_cast<size_t>(kStadiumNodes)) lapBeforeLastNode = true;
            return stats->lap == 2;
        },
        40);
    EXPECT_FALSE(lapBeforeLastNode) << "crossing the line at the start counts no lap";
    ASSERT_EQ(stats->lap, 2);
    // Node 0 is passed as the race starts: the nodes go up one by one and wrap.
    ASSERT_GE(sequence.size(), static_cast<size_t>(kStadiumNodes));
    for (size_t k = 1; k < sequence.size(); ++k)
        EXPECT_EQ(sequence[k], (sequence[k - 1] + 1) % kStadiumNodes) << "at step " << k;
    EXPECT_FALSE(stats->passedAllNodes) << "the lap clears the passed nodes";
}

TEST_F(StatisticsTest, ARacerCuttingAcrossGainsProgressButNoLap) {
    MakeSession(0, 2, 0);
    MakeStadiumRace(25, {{"A", 20}});
    Statistics* stats = PlayerStats();
    RunToStart();
    RunSeconds(1);
    // Right after a node is passed the next one is a node spacing ahead of
    // the look-ahead point; a 100 m jump carries the point past it.
    const int passed = stats->currentNodeNumber;
    // Waiting for the number to change fixes where the racer is relative to the nodes. Jumping
    // from an arbitrary spot might leave the next node still ahead and within reach.
    ASSERT_TRUE(RunUntil([&] { return stats->currentNodeNumber != passed; }, 3));
    const int stuckAt = stats->currentNodeNumber;
    Driver()->distance += 100;
    // One second at 25, the jump of 100 and 12 more seconds make about 425 metres, well over the
    // 350 expected below even with the grid's offset.
    RunSeconds(12);
    EXPECT_EQ(stats->currentNodeNumber, stuckAt) << "the next node never came near";
    EXPECT_GT(player->GetComponent<ProgressTracker>()->progressDistance, 350) << "progress follows the racer";
    // Another 187.5 metres at speed 25. The lap must stay at 1 although the racer has come round,
    // because the skipped node holds up all those after it.
    RunSeconds(7.5f);  // over the line again
    EXPECT_EQ(stats->lap, 1) << "the line was crossed, but not after every node";
}

TEST_F(StatisticsTest, FinalLapIsAnnouncedToThePlayerAndTheRaceEndsPastTheLastLap) {
    MakeSession(0, 2, 0);  // 3 laps
    RaceManager* race = MakeStadiumRace(25, {{"A", 24}});
    Statistics* stats = PlayerStats();
    RunToStart();
    // Lap 3 of 3 is the last one, and the message has to be there in the same step in which the
    // lap number changes.
    ASSERT_TRUE(RunUntil([&] { return stats->lap == 3; }, 80));
    EXPECT_EQ(ui->CountMessages("Final Lap!"), 1) << "once, for the player only";
    EXPECT_FALSE(stats->finishedRace);
    ASSERT_TRUE(RunUntil([&] { return stats->finishedRace; }, 40));
    // The lap number runs one past the total: finishing lap 3 makes it 4, and that is what ends
    // the race.
    EXPECT_EQ(stats->lap, 4);
    EXPECT_TRUE(race->raceCompleted);
    EXPECT_EQ(ui->finishedText, "RACE COMPLETED");
    EXPECT_EQ(ui->racePanelClears, 1);
    EXPECT_FALSE(player->GetComponent<PlayerControl>()->enabled()) << "finished racers drive on under AI";
    EXPECT_TRUE(player->GetComponent<OpponentControl>()->enabled());
    // Taken right after the step that finished the race. Completion follows 3 seconds later, and
    // the tolerance of 0.05 allows for three frames of 1/60 second.
    const float finishedAt = Time::time;
    ASSERT_TRUE(RunUntil([&] { return race->_raceState == RaceState::Complete; }, 5));
    EXPECT_NEAR(Time::time - finishedAt, 3, 0.05f);
    EXPECT_EQ(ui->CountMessages("Final Lap!"), 1);
}

TEST_F(StatisticsTest, WithoutContinueAfterFinishTheFinishedPlayerStopsDriving) {
    MakeSession(0, 0, 0);
    // The callback changes the RaceManager while the race is being set up, so the setting is in
    // place long before the finish reads it.
    MakeStadiumRace(30, {{"A", 20}}, [](RaceManager& r) { r.continueAfterFinish = false; });
    RunToStart();
    ASSERT_TRUE(RunUntil([&] { return PlayerStats()->finishedRace; }, 40));
    EXPECT_FALSE(player->GetComponent<PlayerControl>()->enabled());
    // The AI driver is not merely switched off but was never added: with this setting the finish
    // takes the controls away and puts nothing in their place.
    EXPECT_EQ(player->GetComponent<OpponentControl>(), nullptr);
}

TEST_F(StatisticsTest, BestLapsAreKeptInTheRaceAndStoredPerTrack) {
    MakeSession(0, 3, 0);  // 4 laps
    MakeStadiumRace(20, {{"A", 18}});
    // Logs the names of the ghost calls in order, one pair per finished lap, for comparison at the
    // end of the test.
    auto* ghost = player->AddComponent<RecordingGhost>();
    Statistics* stats = PlayerStats();
    RunToStart();
    const std::string suffix = RaceManager::BestTimeKeySuffix();
    EXPECT_EQ(suffix, SceneManager::GetActiveScene().name()) << "one track in the scene: the scene's name";
    // A best lap is stored twice under the same suffix, once as text for display and once as a
    // number for comparing. Both must change together.
    const std::string textKey = "BestTime" + suffix, floatKey = "BestTimeFloat" + suffix;

    // Lap 1 includes the run from the grid; lap 2 is faster, lap 3 slower, lap 4 equal to lap 2.
    ASSERT_TRUE(RunUntil([&] { return stats->lap == 2; }, 60));
    // prevLapCounter holds the lap just finished, as the running counter has already gone back to
    // zero when lap changes.
    const float first = stats->prevLapCounter;
    EXPECT_FLOAT_EQ(stats->bestLapCounter, first);
    EXPECT_EQ(stats->bestLapTime, RaceManager::FormatTime(first));
    EXPECT_EQ(stats->prevLapTime, stats->bestLapTime);
    EXPECT_TRUE(PlayerPrefs::HasKey(floatKey));
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(floatKey), first);
    EXPECT_EQ(PlayerPrefs::GetString(textKey), RaceManager::FormatTime(first));
    EXPECT_EQ(ui->CountMessages("New best time!"), 1);
    EXPECT_LT(stats->lapTimeCounter, 0.1f) << "the lap timer starts again";

    // The speed changes just after the line, so the whole of lap 2 is driven at 26 instead of 20
    // and must beat lap 1.
    Driver()->speed = 26;
    ASSERT_TRUE(RunUntil([&] { return stats->lap == 3; }, 60));
    const float second = stats->prevLapCounter;
    ASSERT_LT(second, first);
    EXPECT_FLOAT_EQ(stats->bestLapCounter, second);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(floatKey), second);
    EXPECT_EQ(ui->CountMessages("New best time!"), 2);

    // At 15 the third lap is slower than both others, so neither the race's best nor the stored
    // one may move. For the ghost it means UseCachedValues where the two faster laps had
    // CacheValues.
    Driver()->speed = 15;
    ASSERT_TRUE(RunUntil([&] { return stats->lap == 4; }, 60));
    EXPECT_FLOAT_EQ(stats->bestLapCounter, second);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(floatKey), second);
    EXPECT_EQ(ui->CountMessages("New best time!"), 2);

    // Each lap rebuilds the ghost from the best lap so far.
    EXPECT_EQ(ghost->calls, (std::vector<std::string>{"CacheValues", "ClearValues", "CacheValues", "ClearValues",
                                                      "UseCachedValues", "ClearValues"}));
    EXPECT_NE(RaceManager::instance->activeGhostCar.get(), nullptr);
    // The ghost car now exists in the scene, but it must not be counted as a racer.
    for (Statistics* racer : Racers()) EXPECT_NE(racer->gameObject()->name, "Ghost");
}

TEST_F(StatisticsTest, AStoredBestLapIsOnlyReplacedByAFasterOne) {
    MakeSession(0, 1, 0);
    MakeStadiumRace(20, {{"A", 18}});
    const std::string floatKey = "BestTimeFloat" + RaceManager::BestTimeKeySuffix();
    // Five seconds is far below what a lap at speed 20 takes here. It is stored before the start,
    // so the first finished lap already has to compare against it.
    PlayerPrefs::SetFloat(floatKey, 5);
    PlayerPrefs::SetString("BestTime" + RaceManager::BestTimeKeySuffix(), "00:05:00");
    RunToStart();
    ASSERT_TRUE(RunUntil([&] { return PlayerStats()->lap == 2; }, 60));
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(floatKey), 5);
    EXPECT_FALSE(ui->HasMessage("New best time!"));
    EXPECT_GT(PlayerStats()->bestLapCounter, 5) << "the race keeps its own best lap";
}

// A stored best that is not a time (a damaged or hand-edited store) counts as none: the first lap replaces it.
class StoredBestLapTest : public StatisticsTest, public ::testing::WithParamInterface<float> {};

TEST_P(StoredBestLapTest, AStoredBestLapThatIsNoTimeCountsAsNone) {
    MakeSession(0, 1, 0);
    MakeStadiumRace(20, {{"A", 18}});
    const std::string suffix = RaceManager::BestTimeKeySuffix();
    // Both entries are spoilt, the number and the text, and one finished lap has to replace the
    // two of them.
    PlayerPrefs::SetFloat("BestTimeFloat" + suffix, GetParam());
    PlayerPrefs::SetString("BestTime" + suffix, "garbage");
    RunToStart();
    ASSERT_TRUE(RunUntil([&] { return PlayerStats()->lap == 2; }, 60));
    const float first = PlayerStats()->prevLapCounter;
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("BestTimeFloat" + suffix), first);
    EXPECT_EQ(PlayerPrefs::GetString("BestTime" + suffix), RaceManager::FormatTime(first));
    EXPECT_EQ(ui->CountMessages("New best time!"), 1);
}

// A plain "is the new lap faster" fails for all three: a comparison with NaN is false, and no lap
// time is below -3 or minus infinity. Without a check for such values the damaged entry would stay
// for good.
INSTANTIATE_TEST_SUITE_P(NotATime, StoredBestLapTest,
                         ::testing::Values(std::numeric_limits<float>::quiet_NaN(), -3.0f,
                                           -std::numeric_limits<float>::infinity()));

TEST_F(StatisticsTest, TracksOfOneSceneKeepTheirOwnBestLaps) {
    // A second track's controller waits, inactive, in the same scene.
    GameObject* other = GameObject::Create("Harbour Loop");
    // Switched off before the RaceManager is added, so the second controller is not active even
    // for a moment. It still counts as a track of the scene, which is what lengthens the key.
    other->SetActive(false);
    other->AddComponent<RaceManager>();
    MakeSession(0, 0, 0);
    MakeStadiumRace(25, {{"A", 18}});
    RunToStart();
    const std::string suffix = RaceManager::BestTimeKeySuffix();
    EXPECT_EQ(suffix, SceneManager::GetActiveScene().name() + "_Race");
    ASSERT_TRUE(RunUntil([&] { return PlayerStats()->lap == 2; }, 60));
    EXPECT_TRUE(PlayerPrefs::HasKey("BestTimeFloat" + suffix));
    EXPECT_TRUE(PlayerPrefs::HasKey("BestTime" + suffix));
    // With two tracks in the scene the bare scene name must stay unused, or both tracks would
    // share one best lap.
    EXPECT_FALSE(PlayerPrefs::HasKey("BestTimeFloat" + SceneManager::GetActiveScene().name()));
}

TEST_F(StatisticsTest, CountdownTimersNeverBecomeAStoredBestLap) {
    MakeSession(1, 1, 0);  // checkpoints: the timer counts down
    MakeStadiumRace(26, {{"A", 26}});
    // Gates at 150 and 350 metres add 15 seconds each, which keeps the countdown from running out
    // before the lap is done. The reading at the line is time left and not time taken, so a lower
    // one would wrongly pass for a faster lap.
    for (float at : {150.0f, 350.0f}) MakeCheckpoint(CheckpointType::TimeCheckpoint, at, 15);
    RunToStart();
    ASSERT_TRUE(RunUntil([&] { return PlayerStats()->lap == 2; }, 60));
    EXPECT_GT(PlayerStats()->bestLapCounter, 0);
    EXPECT_FALSE(PlayerPrefs::HasKey("BestTimeFloat" + RaceManager::BestTimeKeySuffix()));
    EXPECT_FALSE(ui->HasMessage("New best time!"));
}

TEST_F(StatisticsTest, WrongWayShowsAfterOneSecondOfFastDrivingBackwards) {
    MakeSession(0, 2, 0);
    MakeStadiumRace(25, {{"A", 20}});
    Statistics* stats = PlayerStats();
    RunToStart();
    RunSeconds(2);
    // The driver has to let go and the body stop being kinematic before the car can be moved by
    // its velocity. With the driver on, it would be set back on the route.
    Driver()->drive = false;
    Rigidbody* body = player->GetComponent<Rigidbody>();
    body->SetIsKinematic(false);
    player->transform()->Rotate(Vector3(0, 180, 0), Space::World);
    auto driveBackwards = [&](float speed, float seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            // Set anew before each step, so that physics cannot slow the car below the speed under
            // test.
            body->SetVelocity(player->transform()->forward() * speed);
            Step(1);
        }
    };
    driveBackwards(12, 0.9f);
    EXPECT_FALSE(stats->goingWrongway);
    // The first call ran 54 frames, 0.9 seconds, and this one adds 12. At 66 frames, 1.1 seconds,
    // the timer has passed its one second. The two calls must follow each other directly, as the
    // timer is cleared once the car is slow.
    driveBackwards(12, 0.2f);
    EXPECT_TRUE(stats->goingWrongway);
    driveBackwards(3, 0.1f);
    EXPECT_FALSE(stats->goingWrongway) << "slowing down clears the warning";
    EXPECT_FLOAT_EQ(stats->wrongwayTimer, 0);
    EXPECT_FLOAT_EQ(stats->reviveTimer, 0) << "no respawn for wrong way unless forced";
}

TEST_F(StatisticsTest, ForcedWrongWayRespawnPutsTheRacerBackAfterFiveSeconds) {
    MakeSession(0, 2, 0);
    // Driving the wrong way by itself only shows the warning. This setting is what makes it lead
    // to a respawn as well.
    MakeStadiumRace(25, {{"A", 20}}, [](RaceManager& r) { r.forceWrongwayRespawn = true; });
    RunToStart();
    RunSeconds(3);
    Driver()->drive = false;
    Rigidbody* body = player->GetComponent<Rigidbody>();
    body->SetIsKinematic(false);
    player->transform()->Rotate(Vector3(0, 180, 0), Space::World);
    Statistics* stats = PlayerStats();
    Transform* node = stats->lastPassedNode;
    bool respawned = false;
    // Gives up after 8 seconds, which leaves room for the delay of about 5 seconds before the
    // racer is put back.
    for (int frame = 0; frame < 8 * 60 && !respawned; ++frame) {
        body->SetVelocity(player->transform()->forward() * 12);
        Vector3 before = player->transform()->position();
        Step(1);
        // At speed 12 a step covers 0.2 metres, so more than 3 metres in a single step can only be
        // the respawn.
        respawned = (player->transform()->position() - before).magnitude() > 3;
    }
    ASSERT_TRUE(respawned);
    // lastPassedNode is read again after the respawn and not taken from before the drive back.
    EXPECT_LT((player->transform()->position() - stats->lastPassedNode->position()).magnitude(), 0.5f);
    EXPECT_NE(node, nullptr);
}

TEST_F(StatisticsTest, AnUpsideDownCarIsPutBackAtTheNodeBeforeTheLastOneItPassed) {
    MakeSession(0, 2, 0);
    MakeStadiumRace(25, {{"A", 20}});
    // A child object is needed to see the layer change, since the respawn moves the parts below
    // the racer to another layer and leaves the racer's own alone.
    GameObject* body = GameObject::Create("Body");
    body->transform()->SetParent(player->transform(), false);
    Statistics* stats = PlayerStats();
    RunToStart();
    RunSeconds(4);
    Driver()->drive = false;
    const int next = stats->currentNodeNumber;
    // currentNodeNumber is the node being driven to, so two back is the one before the last
    // passed. The count is added first because % keeps a negative sign: for next = 1 the sum is
    // one less than the count, which is the last node.
    Transform* expectedNode = stats->path[static_cast<size_t>((next - 2 + kStadiumNodes) % kStadiumNodes)];
    ASSERT_EQ(stats->lastPassedNode.get(), expectedNode);
    Vector3 yaw = player->transform()->eulerAngles();
    // The heading is kept and only the roll is turned, so the car lies on its roof without also
    // facing the wrong way.
    player->transform()->SetRotation(Quaternion::Euler(0, yaw.y, 180));
    const Vector3 roof = player->transform()->position();

    RunSeconds(4.9f);
    EXPECT_LT((player->transform()->position() - roof).magnitude(), 1e-3f) << "not before 5 s";
    // Now 5.1 seconds on the roof. The wait is split into 4.9 and 0.2 to pin the respawn between
    // the two.
    RunSeconds(0.2f);
    Vector3 expected = expectedNode->position() + Vector3(0, 0.1f, 0);
    EXPECT_LT((player->transform()->position() - expected).magnitude(), 1e-3f);
    EXPECT_TRUE(player->transform()->rotation() == expectedNode->rotation()) << "turned like the node";
    // The respawn also has to stop the body, or the car would leave the node with its old speed.
    EXPECT_LT(player->GetComponent<Rigidbody>()->velocity().magnitude(), 1e-3f);
    const int ignore = LayerMask::NameToLayer("IgnoreCollision");
    EXPECT_EQ(body->layer, ignore);
    EXPECT_EQ(player->layer, 0) << "only the parts below the racer change layer";
    // The respawn came about 0.1 seconds ago, so this reaches 2.8 seconds with collisions still
    // ignored. The 0.3 after it lead to 3.1, past the three seconds after which the parts return
    // to Default.
    RunSeconds(2.7f);
    EXPECT_EQ(body->layer, ignore);
    RunSeconds(0.3f);
    EXPECT_EQ(body->layer, LayerMask::NameToLayer("Default"));
}

TEST_F(StatisticsTest, NoRespawnBeforeTheRaceStarts) {
    MakeSession(0, 2, 0);
    MakeStadiumRace(25, {{"A", 20}});
    // One step lets the racer set itself up. RunToStart is left out on purpose, as the race must
    // not begin.
    Step(1);
    player->transform()->SetRotation(Quaternion::Euler(0, 0, 180));
    const Vector3 before = player->transform()->position();
    // Longer than the 5 seconds after which a car on its roof would be put back in a running race.
    RunSeconds(6);
    EXPECT_FALSE(RaceManager::instance->raceStarted);
    EXPECT_LT((player->transform()->position() - before).magnitude(), 1e-3f);
}

TEST_F(StatisticsTest, ATimeCheckpointCountsOncePerLap) {
    MakeSession(1, 2, 0);  // checkpoints, 3 laps
    MakeStadiumRace(26, {{"A", 26}});
    GameObject* gate = MakeCheckpoint(CheckpointType::TimeCheckpoint, 150, 30);
    MakeCheckpoint(CheckpointType::Speedtrap, 300);  // not part of a checkpoints race
    auto* sounds = GameObject::Create("Sound")->AddComponent<CountingSounds>();
    Statistics* stats = PlayerStats();
    // The checkpoints are gathered once stepping begins, so the list is read only after this.
    Step(1);
    ASSERT_EQ(stats->checkpoints.size(), 1u);
    EXPECT_EQ(stats->checkpoints[0].get(), gate->transform());
    RunToStart();

    ASSERT_TRUE(RunUntil([&] { return stats->checkpoint == 1; }, 20));
    const float afterBonus = stats->lapTimeCounter;
    // In this race the lap counter runs down. Right after the gate it holds what was left plus the
    // 30 seconds, hence more than 30.
    EXPECT_GT(afterBonus, 30) << "the bonus went onto the time left";
    EXPECT_TRUE(ui->HasMessage("+ 00:30:00"));
    EXPECT_EQ(sounds->played, 1);
    // Back before the gate and through it again: still one.
    Driver()->distance -= 40;
    // At speed 26 three seconds cover 78 metres: the 40 just taken back and some 38 beyond, so the
    // gate is surely passed a second time.
    RunSeconds(3);
    EXPECT_EQ(stats->checkpoint, 1);
    EXPECT_EQ(ui->CountMessages("+ 00:30:00"), 1);

    // The new lap is awaited separately, before the count, to show that it is the lap which lets
    // the gate count again.
    ASSERT_TRUE(RunUntil([&] { return stats->lap == 2; }, 30));
    ASSERT_TRUE(RunUntil([&] { return stats->checkpoint == 2; }, 30)) << "counts again after the next lap";
    EXPECT_EQ(Racer("A")->checkpoint, 2) << "AI racers collect bonuses too";
    EXPECT_EQ(sounds->played, 2) << "sounds and messages are the player's";
    EXPECT_EQ(ui->CountMessages("+ 00:30:00"), 2);
}

TEST_F(StatisticsTest, SpeedTrapsAddTheControllersSpeed) {
    MakeSession(9, 0, 0);  // outside 0..3: the scene's own race type stands
    MakeStadiumRace(26, {{"A", 26}}, [](RaceManager& r) { r._raceType = RaceType::SpeedTrap; });
    MakeCheckpoint(CheckpointType::Speedtrap, 150);
    MakeCheckpoint(CheckpointType::TimeCheckpoint, 300);
    // The car gets both controllers with different speeds, so the recorded value shows which was
    // read: 88.5, and neither 60 nor the sum of 148.5.
    player->AddComponent<Car_Controller>()->currentSpeed = 60;
    player->AddComponent<Motorbike_Controller>()->currentSpeed = 88.5f;  // the motorbike's speed wins
    Statistics* stats = PlayerStats();
    Step(1);
    EXPECT_EQ(stats->checkpoints.size(), 1u);
    RunToStart();
    ASSERT_TRUE(RunUntil([&] { return stats->speedRecord > 0; }, 20));
    EXPECT_FLOAT_EQ(stats->speedRecord, 88.5f);
    EXPECT_TRUE(ui->HasMessage("+ 88.5 mph"));
    // A trap adds to the speed record only and does not count as a time checkpoint.
    EXPECT_EQ(stats->checkpoint, 0);
    EXPECT_FLOAT_EQ(Racer("A")->speedRecord, 0) << "no controller, no speed";
}

// The speed is the controller's read-out, so its label is the controller's unit.
TEST_F(StatisticsTest, ASpeedTrapMessageNamesTheUnitOfTheSpeed) {
    MakeSession(9, 0, 0);
    MakeStadiumRace(26, {{"A", 26}}, [](RaceManager& r) { r._raceType = RaceType::SpeedTrap; });
    MakeCheckpoint(CheckpointType::Speedtrap, 150);
    auto* car = player->AddComponent<Car_Controller>();
    car->_speedUnit = Car_Controller::SpeedUnit::KPH;
    // The number goes into the message as it stands. Only the label follows the unit, so 187 is
    // not converted, and a whole speed is shown without decimals.
    car->currentSpeed = 187;
    Statistics* stats = PlayerStats();
    RunToStart();
    ASSERT_TRUE(RunUntil([&] { return stats->speedRecord > 0; }, 20));
    EXPECT_TRUE(ui->HasMessage("+ 187 km/h"));
    EXPECT_FALSE(ui->HasMessage("+ 187 mph"));
}

TEST_F(StatisticsTest, CheckpointsOfAnotherRaceTypeAreIgnored) {
    MakeSession(0, 0, 0);
    MakeStadiumRace(26, {{"A", 26}});
    MakeCheckpoint(CheckpointType::TimeCheckpoint, 150);
    MakeCheckpoint(CheckpointType::Speedtrap, 300);
    RunToStart();
    // 15 seconds at 26 are 390 metres, enough to drive through both gates at 150 and 300.
    RunSeconds(15);
    EXPECT_TRUE(PlayerStats()->checkpoints.empty());
    EXPECT_EQ(PlayerStats()->checkpoint, 0);
    EXPECT_FLOAT_EQ(PlayerStats()->speedRecord, 0);
}

TEST_F(StatisticsTest, AIModeAndPlayerModeSwapTheDriver) {
    MakeSession(0, 0, 0);
    MakeStadiumRace(26, {{"A", 26}});
    Step(1);
    Statistics* stats = PlayerStats();
    // The player starts without an OpponentControl. AIMode adds one and disables the player's
    // input but leaves it in place, so PlayerMode can simply switch the two back.
    stats->AIMode();
    ASSERT_NE(player->GetComponent<OpponentControl>(), nullptr);
    EXPECT_TRUE(player->GetComponent<OpponentControl>()->enabled());
    EXPECT_FALSE(player->GetComponent<PlayerControl>()->enabled());
    stats->PlayerMode();
    EXPECT_FALSE(player->GetComponent<OpponentControl>()->enabled());
    EXPECT_TRUE(player->GetComponent<PlayerControl>()->enabled());

    Statistics* ai = Racer("A");
    ai->AIMode();  // no player input to switch from
    EXPECT_EQ(ai->GetComponent<PlayerControl>(), nullptr);
    // The same holds in the other direction: an AI racer gets its PlayerControl only when it is
    // first put in player mode.
    ai->PlayerMode();
    ASSERT_NE(ai->GetComponent<PlayerControl>(), nullptr);
    EXPECT_FALSE(ai->GetComponent<OpponentControl>()->enabled());
}

TEST_F(StatisticsTest, WithoutARaceControllerARacerTurnsItselfOff) {
    // Only the route is built here, with no MakeStadiumRace and so no controller for the racer to
    // find. It must switch off without filling its path.
    MakeStadium();
    MakePlayer(20, false);
    Step(2);
    EXPECT_FALSE(PlayerStats()->enabled());
    EXPECT_TRUE(PlayerStats()->path.empty());
}

}  // namespace

// The wrong-way check skips working out the two yaws where the headings are close: it must answer as
// the yaws would for every pair, at the edges of the window, across the wrap at 0/360, tilted, near
// vertical and for rotations that are no rotation.
TEST(StatisticsFacingBack, TheQuickAnswerIsTheAnglesAnswerForEveryPair) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Quaternion heading, own;
        bool expected;
    };
    auto yaw = [](float degrees) { return Quaternion::Euler(0, degrees, 0); };
    // The yaws are subtracted as plain angles from 0 to 360, not as the shortest turn. So 300 and
    // 100 differ by 200 and face back, while 0 and 235 do not, though the shortest turn between
    // them is 125. The cases put the lower edge between 119 and 121 and the upper one between 229
    // and 235.
    const Case cases[] = {
        {yaw(0), yaw(0), false},
        {yaw(10), yaw(350), false},  // close across the wrap: 340 apart as angles
        {yaw(0), yaw(180), true},
        {yaw(0), yaw(121), true},
        {yaw(0), yaw(119), false},
        {yaw(0), yaw(113), false},  // just inside the quick answer's reach
        {yaw(0), yaw(115), false},  // just outside it
        {yaw(0), yaw(229), true},
        {yaw(0), yaw(235), false},  // 125 degrees apart, yet 235 as angles: not against the route
        {yaw(235), yaw(0), false},
        {yaw(300), yaw(100), true},  // 200 as angles
        {yaw(100), yaw(300), true},
        {Quaternion::Euler(30, 0, 15), Quaternion::Euler(-20, 170, -40), true},  // tilted and rolled
        {Quaternion::Euler(89.99f, 0, 0), yaw(180), true},  // nose straight down: the yaw is read otherwise
        {Quaternion::Euler(-90, 40, 0), yaw(0), false},
        {Quaternion(0, 0, 0, 0), yaw(180), true},  // no rotation reads as a yaw of 0
        {Quaternion(0, 0, 0, 0), yaw(0), false},
        {Quaternion(nan, 0, 0, 1), yaw(180), false},
        {Quaternion(0, 0.7071f, 0, 0.7071f), Quaternion(0, -2.1213f, 0, 2.1213f), true},  // not unit length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heading.eulerAngleY() << " / " << c.own.eulerAngleY());
        // Both versions are held against a written answer here. The sweep below compares them only
        // with each other and would miss a mistake they share.
        EXPECT_EQ(Statistics::FacingBackByAngles(c.heading, c.own), c.expected);
        EXPECT_EQ(Statistics::FacingBack(c.heading, c.own), c.expected);
    }
    // And a sweep over headings, tilts and rolls, with steps that land on and beside the window's edges.
    int checked = 0, yes = 0;
    for (float a = 0; a < 360; a += 7.5f)
        for (float b = 0; b < 360; b += 2.5f)
            for (float pitch : {-60.0f, 0.0f, 12.5f, 89.5f})
                for (float roll : {0.0f, 45.0f, 179.0f}) {
                    // The two rotations get different pitches and opposite rolls, so that tilt
                    // does not cancel out between them. With 48 headings, 144 own yaws, 4 pitches
                    // and 3 rolls this makes 82944 pairs.
                    const Quaternion heading = Quaternion::Euler(pitch * 0.5f, a, roll),
                                     own = Quaternion::Euler(pitch, b, -roll);
                    const bool plain = Statistics::FacingBackByAngles(heading, own);
                    ASSERT_EQ(Statistics::FacingBack(heading, own), plain)
                        << a << " " << b << " " << pitch << " " << roll;
                    ++checked;
                    yes += plain ? 1 : 0;
                }
    // Both answers must occur in the sweep. Otherwise two functions that return the same constant
    // would agree on all pairs and pass.
    EXPECT_GT(yes, 0);
    EXPECT_LT(yes, checked);
}
