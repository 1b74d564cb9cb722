/*
 * Checks a race from scene setup to the start: how session choices become settings, how the grid
 * is filled, named and tuned, how the countdown and pausing move the race state, and what happens
 * when the scene lacks a part. A typical test makes a session, builds a stadium race and steps a
 * frame or more so that the race can read the session and place its racers, then looks at the
 * race, the racers and the log. The fixture's ui records panel changes and countdown texts with
 * their times, which the timing tests compare. Tests that build several races call ClearScene
 * between them, since a scene accepts one race controller. The last tests cover helpers, markers
 * and the ghost vehicle.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "presentation/markers/RacerName.h"
#include "presentation/markers/RacerPointer.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "replay/ReplayManager.h"
#include "shell/GameManager.h"
#include "support/RaceFixture.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/OpponentControl.h"
#include "vehicles/PlayerControl.h"

namespace {

using RaceStartTest = RaceTest;

const std::vector<Entrant> kSevenOpponents = {{"A", 20}, {"B", 20}, {"C", 20}, {"D", 20},
                                              {"E", 20}, {"F", 20}, {"G", 20}};

// Takes whoever is not the player as an AI racer, so it can be compared with the number of racers
// less one.
int CountAI(const std::vector<Statistics*>& racers) {
    return static_cast<int>(std::count_if(racers.begin(), racers.end(), [](Statistics* r) { return !r->IsPlayer(); }));
}

// The first three fields are the session's menu choices and the rest are what the race should make
// of them. Laps and AI count are indices from 0: index 2 means 3 laps, and AI index 2 means 3
// opponents, or 4 racers with the player.
struct SessionCase {
    int rType, laps, aiCount;
    RaceType type;
    TimerType timer;
    int racers, totalLaps;
    float startTimer;  // every racer's lap timer before the start
};

class SessionMapping : public RaceTest, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(SessionMapping, SessionChoicesBecomeTheRaceSettings) {
    const SessionCase c = GetParam();
    MakeSession(c.rType, c.laps, c.aiCount);
    RaceManager* race = MakeStadiumRace(20, kSevenOpponents);
    Step(2);
    EXPECT_EQ(race->_raceType, c.type);
    EXPECT_EQ(race->timerType, c.timer);
    EXPECT_EQ(race->totalRacers, c.racers);
    EXPECT_EQ(race->totalLaps, c.totalLaps);
    std::vector<Statistics*> racers = Racers();
    EXPECT_EQ(static_cast<int>(racers.size()), c.racers);
    for (Statistics* racer : racers) EXPECT_FLOAT_EQ(racer->lapTimeCounter, c.startTimer);
    // The elimination clock must start full, or the first racer would be put out too early.
    if (c.type == RaceType::Elimination) {
        EXPECT_FLOAT_EQ(race->eliminationCounter, race->eliminationTime);
    }
}

// Lap Knockout takes its laps from the field: AI index 3 gives 4 opponents and 5 racers, so 4
// laps, though the session's index 5 would mean 6. Elimination runs 1 lap. The last number tells
// the timers apart: those that count up start at 0, those that count down at 10 or 60 seconds.
INSTANTIATE_TEST_SUITE_P(RaceTypes, SessionMapping,
                         ::testing::Values(SessionCase{0, 2, 2, RaceType::Circuit, TimerType::CountUp, 4, 3, 0},
                                           SessionCase{1, 1, 2, RaceType::Checkpoints, TimerType::CountDown, 4, 2, 10},
                                           // One racer leaves per lap, whatever laps the session asked for.
                                           SessionCase{2, 0, 0, RaceType::LapKnockout, TimerType::CountUp, 2, 1, 0},
                                           SessionCase{2, 5, 3, RaceType::LapKnockout, TimerType::CountUp, 5, 4, 0},
                                           SessionCase{3, 0, 1, RaceType::Elimination, TimerType::CountDown, 3, 1,
                                                       60}));

TEST_F(RaceStartTest, ATimeTrialSceneRacesAloneFromItsStartPointWithoutCountdown) {
    // Index 7 is not on the menu, so the scene's own TimeTrial stays. The lap and opponent choices
    // are there to be ignored: the race has one racer and endless laps.
    MakeSession(7, 2, 3);
    GameObject* start = GameObject::Create("Time Trial Start");
    start->transform()->SetPosition({0, 0, -50});
    RaceManager* race = MakeStadiumRace(20, kSevenOpponents, [&](RaceManager& r) {
        r._raceType = RaceType::TimeTrial;
        // Switched on so that the check below proves the time trial turns it off again.
        r.showStartingGrid = true;
        r.timeTrialStartPoint = start->transform();
    });
    // Ten seconds is longer than the default countdown of seven, so a countdown that did run would
    // have set raceStarted by now.
    RunSeconds(10);
    EXPECT_EQ(race->_raceType, RaceType::TimeTrial);
    EXPECT_EQ(race->totalRacers, 1);
    EXPECT_FALSE(race->enableReplay);
    EXPECT_FALSE(race->showStartingGrid);
    EXPECT_EQ(Racers().size(), 1u);
    EXPECT_NEAR(player->transform()->position().z, -50, 1e-3f);
    // The countdown does nothing in a time trial: the run-up to the line is racing, but untimed.
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_FALSE(race->raceStarted);
    EXPECT_TRUE(PlayerStats()->infiniteLaps);
}

TEST_F(RaceStartTest, TheGridIsCutToItsSpawnPointsAndLapKnockoutKeepsItsLaps) {
    // AI index 7 means 8 opponents, so 9 racers with the player. The grid has 6 slots, and the
    // player keeps one of them, which leaves 5 for AI racers.
    MakeSession(0, 2, 7);
    RaceManager* race = MakeStadiumRace(20, kSevenOpponents, {}, 6);
    Step(2);
    EXPECT_EQ(race->totalRacers, 6);
    EXPECT_EQ(CountAI(Racers()), 5);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "The grid has 6 slots: 9 racers asked for, 6 placed."));

    ClearScene();
    MakeSession(2, 0, 7);  // 9 racers asked for: 8 laps
    race = MakeStadiumRace(20, kSevenOpponents, {}, 6);
    Step(2);
    EXPECT_EQ(race->totalRacers, 6);
    // The laps come from the 9 racers asked for, not from the 6 placed, so they stay at 8 instead
    // of dropping to 5.
    EXPECT_EQ(race->totalLaps, 8);
}

TEST_F(RaceStartTest, LapsAreKeptBetweenOneAndAThousand) {
    // One is added to the index before the limits apply: 5000 becomes 5001 and is cut to 1000, -7
    // becomes -6 and is raised to 1, and 999 lands exactly on the upper limit.
    for (auto [laps, expected] : {std::pair{5000, 1000}, std::pair{-7, 1}, std::pair{999, 1000}}) {
        SCOPED_TRACE(laps);
        MakeSession(0, laps, 1);
        RaceManager* race = MakeStadiumRace(20, {{"A", 20}});
        Step(1);
        EXPECT_EQ(race->totalLaps, expected);
        EXPECT_FALSE(log.Contains(LogLevel::Warning, "The grid has")) << "two racers fit the grid";
        ClearScene();
    }
}

// A second race controller in the scene (two tracks switched on at once) is refused with an error: it
// spawns no second field onto the grid and the first one stays the race.
TEST_F(RaceStartTest, ASecondRaceControllerInTheSceneStaysIdle) {
    MakeSession(0, 1, 0);  // the player and one AI racer
    RaceManager* race = MakeStadiumRace(20, {{"A", 20}});
    GameObject* second = GameObject::Create("Track B");
    // The second controller gets a template of its own, so it would have something to spawn if it
    // were not refused.
    second->AddComponent<RaceManager>()->opponentCars = {templates[0]};
    Step(2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Two race controllers in one scene"));
    EXPECT_EQ(RaceManager::instance.get(), race);
    EXPECT_FALSE(second->GetComponent<RaceManager>()->enabled());
    EXPECT_EQ(Racers().size(), 2u) << "one field, not two";
    // Refusing the second controller must not disturb the first, which still has to get through
    // its countdown.
    RunToStart();
    EXPECT_TRUE(race->raceStarted);
}

TEST_F(RaceStartTest, ARandomisedGridNeverStartsThePlayerInTheLastSlot) {
    std::set<int> slotsSeen;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        // Seeding before the race is built makes each of the 30 grids repeatable, so a failure can
        // be traced to its seed.
        Random::InitState(seed);
        MakeSession(0, 0, 2);  // 4 racers
        RaceManager* race = MakeStadiumRace(20, {{"A", 20}, {"B", 20}, {"C", 20}});
        Step(1);
        int slot = race->playerStartRank;
        slotsSeen.insert(slot);
        // These bounds are asserts because the slot is used as an index just below. Ranks count
        // from 1 while spawnpoints counts from 0, hence the slot - 1.
        ASSERT_GE(slot, 1);
        ASSERT_LE(slot, 4);
        Vector3 slotPosition = race->spawnpoints[static_cast<size_t>(slot - 1)]->position();
        EXPECT_LT((player->transform()->position() - slotPosition).magnitude(), 1e-3f);
        ClearScene();
    }
    // The exact set proves two things: slot 4 did not come up in 30 grids, and the other three
    // slots can all be reached.
    EXPECT_EQ(slotsSeen, (std::set<int>{1, 2, 3}));
}

TEST_F(RaceStartTest, TemplatesAreUsedInOrderOrRepeatedAtRandomWhenTooFew) {
    MakeSession(0, 0, 2);
    // The player is fixed in slot 4, which leaves slots 1 to 3 for the three templates and makes
    // their order visible.
    RaceManager* race = MakeStadiumRace(20, {{"A", 20}, {"B", 20}, {"C", 20}}, [](RaceManager& r) {
        r._aiSpawnType = AISpawnType::Order;
        r._playerSpawnPosition = PlayerSpawnPosition::Selected;
        r.playerStartRank = 4;
    });
    Step(1);
    EXPECT_TRUE(race->opponentCars.empty()) << "each template used once";
    // Racers are matched to slots by position, so the result does not depend on the order in which
    // Racers() returns them. A slot with nobody on it would add nothing and make the list too
    // short.
    std::vector<std::string> bySlot;
    for (int k = 0; k < 3; ++k) {
        Vector3 slot = race->spawnpoints[static_cast<size_t>(k)]->position();
        for (Statistics* racer : Racers())
            if ((racer->transform()->position() - slot).magnitude() < 1e-3f)
                bySlot.push_back(racer->racerDetails.vehicleName);
    }
    EXPECT_EQ(bySlot, (std::vector<std::string>{"A", "B", "C"}));

    ClearScene();
    // Two templates cannot fill five places in order, so the race itself switches to Randomized
    // and allows duplicates, overriding the Order set here.
    MakeSession(0, 0, 4);  // five AI slots, two templates
    race = MakeStadiumRace(20, {{"A", 20}, {"B", 20}}, [](RaceManager& r) { r._aiSpawnType = AISpawnType::Order; });
    Step(1);
    EXPECT_EQ(race->_aiSpawnType, AISpawnType::Randomized);
    EXPECT_TRUE(race->allowDuplicateRacers);
    EXPECT_EQ(race->opponentCars.size(), 2u) << "repeated templates are not used up";
    std::multiset<std::string> vehicles;
    for (Statistics* racer : Racers())
        if (!racer->IsPlayer()) vehicles.insert(racer->racerDetails.vehicleName);
    EXPECT_EQ(vehicles.size(), 5u);
    EXPECT_EQ(vehicles.count("A") + vehicles.count("B"), 5u);
    // The split between the two is random. What is fixed is the total of five and that neither
    // template is left out.
    EXPECT_GE(vehicles.count("A"), 1u);
    EXPECT_GE(vehicles.count("B"), 1u);
}

TEST_F(RaceStartTest, RacersGetNamesOnceEachAndKeepTheirTemplateNameWhenTheListRunsOut) {
    // AI index 1 means two opponents, so two of the three names are handed out. A name leaves the
    // list when it is used, which is why one remains below and no racer may carry it.
    MakeSession(0, 0, 1);  // two AI
    RaceManager* race = MakeStadiumRace(20, {{"A", 20}, {"B", 20}}, [](RaceManager& r) {
        r.opponentNamesList = {"Ana", "Ben", "Cy"};
    });
    Step(1);
    std::set<std::string> names;
    for (Statistics* racer : Racers()) {
        EXPECT_EQ(racer->gameObject()->name.find("(Clone)"), std::string::npos);
        if (racer->IsPlayer())
            EXPECT_EQ(racer->racerDetails.racerName, "You");
        else
            names.insert(racer->racerDetails.racerName);
    }
    EXPECT_EQ(names.size(), 2u);
    for (const std::string& name : names) EXPECT_TRUE(name == "Ana" || name == "Ben" || name == "Cy") << name;
    ASSERT_EQ(race->opponentNamesList.size(), 1u);
    EXPECT_EQ(names.count(race->opponentNamesList.front()), 0u);

    ClearScene();
    // One name for two opponents: one becomes Ana and the other keeps A or B. Which of them gets
    // the name is left open.
    race = MakeStadiumRace(20, {{"A", 20}, {"B", 20}}, [](RaceManager& r) { r.opponentNamesList = {"Ana"}; });
    Step(1);
    std::multiset<std::string> given;
    for (Statistics* racer : Racers())
        if (!racer->IsPlayer()) given.insert(racer->racerDetails.racerName);
    EXPECT_EQ(given.count("Ana"), 1u);
    EXPECT_EQ(given.count("A") + given.count("B"), 1u) << "the second racer keeps its template's name";
}

TEST_F(RaceStartTest, NamesComeFromTheRacerNamesResourceWithoutRepeats) {
    MakeSession(0, 0, 6);  // seven AI
    MakeStadiumRace(20, kSevenOpponents);
    Step(1);
    std::set<std::string> names;
    for (Statistics* racer : Racers())
        if (!racer->IsPlayer()) names.insert(racer->racerDetails.racerName);
    // A set drops repeats, so seven entries for seven opponents means that no name was given
    // twice.
    EXPECT_EQ(names.size(), 7u);
    // The templates are called A to G, without a space, so a space in the name shows that it came
    // from the resource and not from the template.
    for (const std::string& name : names) EXPECT_EQ(name.find(' ') != std::string::npos, true) << name;
}

// Pairs a session's difficulty index with the preset a driver should end up with. The acceleration
// value shows that the preset was applied and not merely stored in the driver's field.
struct DifficultyCase {
    int session;
    AiDifficulty difficulty;
    float acceleration;  // the driver's throttle sensitivity once started: the preset's, or the template's 1
};

class DifficultyTable : public RaceTest, public ::testing::WithParamInterface<DifficultyCase> {};

// The presets themselves are OpponentControl's (see its DifficultyPresets test); the race hands every AI
// driver the one the session's menu index names, and each driver ends up with that preset applied: those
// the race makes as they start, one already in the scene and started when the race sets it.
TEST_P(DifficultyTable, TunesEveryAIDriverFromTheSessionDifficulty) {
    const DifficultyCase c = GetParam();
    MakeSession(0, 0, 6, c.session);
    // The scene is built by hand because the race controller has to come last: the early driver
    // must already have started when the race hands out the difficulty. Creating both together
    // would test just the drivers that the race spawns.
    MakeStadium();
    MakeGrid(8);
    MakeFinishLine();
    MakeCheckpointContainer();
    MakePlayer(20);
    for (const Entrant& entrant : kSevenOpponents) MakeTemplate(entrant);
    GameObject* early = Object::Instantiate(templates.front());
    Step(1);
    // The case depends on this: a driver that had not started yet could still pick up the
    // difficulty in its own start, and setting it on a running driver would go untested.
    ASSERT_TRUE(early->GetComponent<OpponentControl>()->hasStarted());
    MakeRaceManager();
    Step(1);
    int tuned = 0;
    for (Statistics* racer : Racers()) {
        OpponentControl* ai = racer->GetComponent<OpponentControl>();
        if (racer->IsPlayer()) {
            EXPECT_EQ(ai, nullptr);
            continue;
        }
        ASSERT_NE(ai, nullptr);
        SCOPED_TRACE(racer->gameObject() == early ? "the driver already in the scene" : racer->gameObject()->name);
        ++tuned;
        EXPECT_EQ(ai->difficulty, c.difficulty);
        EXPECT_FLOAT_EQ(ai->accelerationSensitivity, c.acceleration);
        if (c.difficulty == AiDifficulty::Custom) {
            // The template's own tuning.
            EXPECT_FLOAT_EQ(ai->accelerationWander, 0.1f);
            EXPECT_FLOAT_EQ(ai->nitroProbability, 0.5f);
        }
    }
    // Index 6 gives seven spawned opponents, and the early driver makes eight. The count keeps the
    // loop from passing when it finds too few drivers.
    EXPECT_EQ(tuned, 8);
}

// Easy and Meduim lower the sensitivity below the template's 1. Hard and Custom both leave 1, so
// for those the difficulty field is what tells them apart.
INSTANTIATE_TEST_SUITE_P(Levels, DifficultyTable,
                         ::testing::Values(DifficultyCase{0, AiDifficulty::Easy, 0.5f},
                                           DifficultyCase{1, AiDifficulty::Meduim, 0.8f},
                                           DifficultyCase{2, AiDifficulty::Hard, 1},
                                           // Anything else leaves the template's tuning alone.
                                           DifficultyCase{5, AiDifficulty::Custom, 1},
                                           DifficultyCase{-1, AiDifficulty::Custom, 1}));

TEST_F(RaceStartTest, CountdownStartsTheRaceSevenSecondsAfterItBeginsWithTheDefaults) {
    MakeSession(0, 0, 1);
    RaceManager* race = MakeStadiumRace(20, {{"A", 20}});
    Step(1);
    ASSERT_FALSE(ui->panelStates.empty());
    EXPECT_EQ(ui->panelStates.front().first, RaceState::Racing) << "Racing as soon as the routine begins";
    // The moment the state turns to Racing marks the start of the countdown and serves as time
    // zero for the measurement below.
    const float begun = ui->panelStates.front().second;
    RunToStart();
    ASSERT_EQ(ui->countdownTexts.size(), 1u);
    EXPECT_EQ(ui->countdownTexts[0].first, "GO!");
    // The seven seconds are a delay of 3, a count from 3 at one second a step, and one more step
    // before GO!.
    EXPECT_NEAR(ui->countdownTexts[0].second - begun, 7, 0.1f);
    EXPECT_FALSE(race->startCountdown);
    RunSeconds(1.1f);
    ASSERT_EQ(ui->countdownTexts.size(), 2u);
    EXPECT_EQ(ui->countdownTexts[1].first, "");
    EXPECT_NEAR(ui->countdownTexts[1].second - ui->countdownTexts[0].second, 1, 0.05f);
}

TEST_F(RaceStartTest, CountdownFromZeroStillWaitsTheDelayAndOneStep) {
    MakeSession(0, 0, 1);
    // Without the three counted seconds the start comes after 3 + 1 = 4 seconds instead of 7.
    MakeStadiumRace(20, {{"A", 20}}, [](RaceManager& r) { r.countdownFrom = 0; });
    Step(1);
    const float begun = ui->panelStates.front().second;
    RunToStart();
    ASSERT_FALSE(ui->countdownTexts.empty());
    EXPECT_NEAR(ui->countdownTexts[0].second - begun, 4, 0.1f);
}

TEST_F(RaceStartTest, AStartingGridWaitsForTheHudToStartTheCountdown) {
    MakeSession(0, 0, 1);
    RaceManager* race = MakeStadiumRace(20, {{"A", 20}}, [](RaceManager& r) { r.showStartingGrid = true; });
    // Ten seconds would be enough for the default countdown, so still standing on the grid means
    // that nothing started it.
    RunSeconds(10);
    EXPECT_EQ(race->_raceState, RaceState::StartingGrid);
    EXPECT_FALSE(race->raceStarted);
    EXPECT_EQ(ui->standingsRefreshes, 1);
    // The HUD runs the countdown as its own routine. The state is checked before any frame passes,
    // because the routine switches to Racing at once and does its waiting afterwards.
    ui->StartRoutine(race->Countdown(0.5f));
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    // The shorter delay of 0.5 plus three counts and the last step makes 4.5 seconds, so 4.6 is
    // just past the start.
    RunSeconds(4.6f);
    EXPECT_TRUE(race->raceStarted);
}

TEST_F(RaceStartTest, PauseOnlyTogglesARunningRace) {
    MakeSession(0, 0, 1);
    RaceManager* race = MakeStadiumRace(20, {{"A", 20}}, [](RaceManager& r) { r.showStartingGrid = true; });
    Step(1);
    // On the starting grid the call must change neither the state nor the time scale, or the game
    // would freeze before the race begins.
    race->PauseRace();
    EXPECT_EQ(race->_raceState, RaceState::StartingGrid);
    EXPECT_FLOAT_EQ(Time::timeScale, 1);

    race->SwitchRaceState(RaceState::Racing);
    race->PauseRace();
    EXPECT_EQ(race->_raceState, RaceState::Paused);
    EXPECT_FLOAT_EQ(Time::timeScale, 0);
    race->PauseRace();
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_FLOAT_EQ(Time::timeScale, 1);

    // Pausing is open to a knocked-out player as well as to one who is racing.
    race->SwitchRaceState(RaceState::KnockedOut);
    race->PauseRace();
    EXPECT_EQ(race->_raceState, RaceState::Paused);
    // Resumes, so that the completed-race check below begins with Racing and running time. From
    // there, a pause that wrongly took effect would show in both values.
    race->PauseRace();

    race->raceCompleted = true;
    race->PauseRace();
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_FLOAT_EQ(Time::timeScale, 1);
}

// Names the one thing each case leaves out of an otherwise usable scene. RouteNodes and GridSlots
// keep the tagged object but leave it without enough content.
enum class Missing { Path, SpawnPoint, CheckPoint, RouteNodes, GridSlots, Player };

struct MissingCase {
    Missing what;
    const char* error;
};

class IdleRace : public RaceTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(IdleRace, AnIncompleteSceneLogsWhatIsMissingAndStaysIdle) {
    const MissingCase c = GetParam();
    MakeSession(0, 0, 2);
    // A route of one node has a path object but no stretch to drive along, so it has to be told
    // apart from a scene with no path at all.
    if (c.what == Missing::RouteNodes)
        MakeRoute({{0, 0, 0}});
    else if (c.what != Missing::Path)
        MakeStadium();
    if (c.what != Missing::SpawnPoint) {
        // A bare tagged object stands for a grid without slots. A scene without a circuit gets one
        // too, so the spawn point tag is present there and the missing path is the case under
        // test.
        if (c.what == Missing::GridSlots || !circuit) {
            GameObject::Create("Grid")->tag = "spawnPoint";
        } else {
            MakeGrid(4);
        }
    }
    if (c.what != Missing::CheckPoint) MakeCheckpointContainer();
    if (c.what != Missing::Player) MakePlayer(20, false);
    MakeTemplate({"A", 20}, false);
    RaceManager* race = MakeRaceManager();
    // Runs past the seven seconds of the default countdown, so that staying on the starting grid
    // proves the race is idle and not merely slow to begin.
    RunSeconds(10);
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.error)) << c.error;
    EXPECT_EQ(CountAI(Racers()), 0);
    EXPECT_FALSE(race->raceStarted);
    EXPECT_EQ(race->_raceState, RaceState::StartingGrid);
}

INSTANTIATE_TEST_SUITE_P(Scenes, IdleRace,
                         ::testing::Values(MissingCase{Missing::Path, "No object tagged \"Path\""},
                                           MissingCase{Missing::SpawnPoint, "No object tagged \"spawnPoint\""},
                                           MissingCase{Missing::CheckPoint, "No object tagged \"CheckPoint\""},
                                           MissingCase{Missing::RouteNodes, "needs at least two waypoints"},
                                           MissingCase{Missing::GridSlots, "holds no grid slots"},
                                           MissingCase{Missing::Player, "Please add a player vehicle!"}));

TEST_F(RaceStartTest, MoreRacersThanTheStandingsHoldAreCutToAHundredWithAWarning) {
    // AI index 130 asks for 132 racers. The grid of 120 slots is still larger than 100, so the
    // final count can only come from the limit of the standings.
    MakeSession(0, 0, 130);
    MakeStadium();
    MakeGrid(120);
    MakeCheckpointContainer();
    MakePlayer(20, false);
    MakeTemplate({"A", 20}, false);
    RaceManager* race = MakeRaceManager();
    Step(2);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "The standings hold at most 100 racers"));
    EXPECT_EQ(race->totalRacers, 100);
    EXPECT_EQ(Racers().size(), 100u);
    EXPECT_EQ(RankManager::instance->racerRanks.size(), 100u);
}

TEST_F(RaceStartTest, StartRaceHandsControlToTheVehiclesAndTheRacersToTheRecorder) {
    // An elimination race with AI index 1, so two opponents and the player.
    MakeSession(3, 0, 1);
    MakeStadium();
    MakeGrid(4);
    MakeCheckpointContainer();
    // The player rides a motorbike and the opponents drive cars, so the start has to hand control
    // to both kinds of controller.
    MakePlayer(20, false)->AddComponent<Motorbike_Controller>();
    MakeTemplate({"A", 20}, false)->AddComponent<Car_Controller>();
    MakeTemplate({"B", 20}, false)->AddComponent<Car_Controller>();
    RaceManager* race = MakeRaceManager();
    race->gameObject()->AddComponent<ReplayManager>();
    Step(1);
    for (Statistics* racer : Racers()) {
        auto* car = racer->GetComponent<Car_Controller>();
        auto* bike = racer->GetComponent<Motorbike_Controller>();
        // A racer here has one of the two controllers and the other lookup gives null, so each
        // pointer is tested before it is used.
        EXPECT_FALSE((car && car->controllable) || (bike && bike->controllable));
    }
    RunToStart();
    for (Statistics* racer : Racers()) {
        auto* car = racer->GetComponent<Car_Controller>();
        auto* bike = racer->GetComponent<Motorbike_Controller>();
        EXPECT_TRUE((car && car->controllable) || (bike && bike->controllable));
    }
    // The player is on the elimination list and in the recording along with both opponents, hence
    // three in each.
    EXPECT_EQ(race->eliminationList.size(), 3u);
    EXPECT_EQ(ReplayManager::instance->replayState, ReplayState::Recording);
    EXPECT_EQ(ReplayManager::instance->racers.size(), 3u);
}

TEST_F(RaceStartTest, SetValueAndReplaceString) {
    struct Case {
        int val, other, expected;
    };
    // The value is raised to at least 1 and then held to the other number, so the upper limit wins
    // when they conflict: 0 with 6 gives 1, but 3 with 0 gives 0.
    for (const Case& c : {Case{4, 6, 4}, Case{8, 6, 6}, Case{1, 6, 1}, Case{0, 6, 1}, Case{-3, 6, 1}, Case{3, 0, 0}})
        EXPECT_EQ(RaceManager::SetValue(c.val, c.other), c.expected) << c.val << ", " << c.other;
    // A copy of a copy carries the suffix twice, and one call has to remove both.
    EXPECT_EQ(RaceManager::ReplaceString("Bot(Clone)(Clone)", "(Clone)"), "Bot");
    EXPECT_EQ(RaceManager::ReplaceString("Bot", ""), "Bot");
}

TEST_F(RaceStartTest, NodesFaceTheNextNodeAndTheRaceDistanceIsOneLoop) {
    MakeSession(0, 0, 0);
    RaceManager* race = MakeStadiumRace(20, {{"A", 20}});
    Step(1);
    const auto& nodes = circuit->Waypoints();
    for (size_t k = 0; k < nodes.size(); ++k) {
        // The modulo makes the last node look to the first, because the circuit is closed. A dot
        // product above 0.9999 allows less than one degree between the node's facing and the true
        // direction.
        Vector3 toNext = (nodes[(k + 1) % nodes.size()]->position() - nodes[k]->position()).normalized();
        EXPECT_GT(Vector3::Dot(nodes[k]->forward(), toNext), 0.9999f) << k;
    }
    // The last entry of the running distances is the length of the full loop, which the race takes
    // as its distance.
    EXPECT_FLOAT_EQ(race->raceDistance, circuit->distances.back());
    EXPECT_GT(race->raceDistance, 560);
}

TEST_F(RaceStartTest, DisablingARacersInputMarksItFinishedWithoutTheFinish) {
    MakeSession(0, 0, 0);
    RaceManager* race = MakeStadiumRace(20, {{"A", 20}});
    Step(1);
    Statistics* ai = Racer("A");
    // One call serves both kinds of racer: it switches off OpponentControl on an AI racer and
    // PlayerControl on the player, and marks either as finished.
    race->DisableRacerInput(ai->gameObject());
    race->DisableRacerInput(player);
    EXPECT_FALSE(ai->GetComponent<OpponentControl>()->enabled());
    EXPECT_FALSE(player->GetComponent<PlayerControl>()->enabled());
    EXPECT_TRUE(ai->finishedRace);
    EXPECT_TRUE(PlayerStats()->finishedRace);
    EXPECT_FALSE(race->raceCompleted) << "no finish logic ran";
}

TEST_F(RaceStartTest, MarkersFollowTheirRacers) {
    // The marker templates end up in the templates scene, apart from the race. The searches below
    // therefore count copies alone: two pointers for two racers, where a counted template would
    // make three.
    GameObject* pointer = World::Get().CreateObject("Pointer", World::kLimbo);
    pointer->AddComponent<RacerPointer>();
    World::Get().MoveToScene(pointer, World::kTemplates);
    GameObject* nameTag = World::Get().CreateObject("Name Tag", World::kLimbo);
    nameTag->AddComponent<RacerName>();
    World::Get().MoveToScene(nameTag, World::kTemplates);

    MakeSession(0, 0, 0);
    MakeStadiumRace(20, {{"A", 20}}, [&](RaceManager& r) {
        r.playerPointer = pointer;
        r.opponentPointer = pointer;
        r.racerName = nameTag;
    });
    Step(1);
    std::vector<RacerPointer*> pointers = Object::FindObjectsOfType<RacerPointer>();
    ASSERT_EQ(pointers.size(), 2u);
    std::vector<RacerName*> tags = Object::FindObjectsOfType<RacerName>();
    // There are two racers but one tag, since the player gets none. The tag keeps a reference to
    // the player besides the opponent it names.
    ASSERT_EQ(tags.size(), 1u);
    Statistics* ai = Racer("A");
    EXPECT_EQ(tags[0]->target.get(), ai->transform());
    EXPECT_EQ(tags[0]->transform()->parent(), ai->transform()) << "the tag travels with its racer";
    EXPECT_EQ(tags[0]->target_stats.get(), ai);
    EXPECT_EQ(tags[0]->player.get(), player);
    // Comparing sets leaves the order of the pointers open and still fails if both follow the same
    // racer.
    std::set<Transform*> followed;
    for (RacerPointer* p : pointers) followed.insert(p->target);
    EXPECT_EQ(followed, (std::set<Transform*>{ai->transform(), player->transform()}));
}

TEST_F(RaceStartTest, AGhostIsATranslucentCopyAtTheOriginThatNoOneDrives) {
    MakeSession(0, 0, 0);
    RaceManager* race = MakeStadiumRace(20, {{"A", 20}});
    GameObject* body = GameObject::Create("Body");
    // The body has to be a child of the player before the ghost is made, since the copy is taken
    // from the player as it stands at that moment.
    body->transform()->SetParent(player->transform(), false);
    auto* renderer = body->AddComponent<MeshRenderer>();
    renderer->sharedMaterials = {std::make_shared<Material>("Standard")};
    player->AddComponent<RecordingGhost>();
    Step(1);

    race->CreateGhostVehicle(player);
    GameObject* ghost = race->activeGhostCar;
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->name, "Ghost");
    EXPECT_EQ(ghost->tag, "Untagged");
    EXPECT_LT(ghost->transform()->position().magnitude(), 1e-4f);
    const int ignore = LayerMask::NameToLayer("IgnoreCollision");
    EXPECT_EQ(ghost->layer, 0) << "the copy's own object keeps its layer";
    Transform* ghostBody = ghost->transform()->Find("Body");
    ASSERT_NE(ghostBody, nullptr);
    EXPECT_EQ(ghostBody->gameObject()->layer, ignore);
    // The ghost needs a material of its own. Changing the shared one would turn the racer
    // translucent along with its ghost, which the check on the racer's alpha rules out.
    Material* material = ghostBody->GetComponent<MeshRenderer>()->sharedMaterials.front().get();
    EXPECT_EQ(material->shader->name(), "Transparent/Diffuse");
    EXPECT_FLOAT_EQ(material->color.a, 0.3f);
    EXPECT_FLOAT_EQ(renderer->sharedMaterials.front()->color.a, 1) << "the racer's own material is untouched";
    EXPECT_FALSE(ghost->GetComponent<PlayerControl>()->enabled());
    // The recorder is copied along with the player, and the copy must have received StartGhost and
    // no other call.
    EXPECT_EQ(ghost->GetComponent<RecordingGhost>()->calls, (std::vector<std::string>{"StartGhost"}));
    EXPECT_EQ(ghost->GetComponent<Statistics>(), nullptr) << "the ghost is no racer";
    EXPECT_TRUE(player->GetComponent<PlayerControl>()->enabled()) << "the racer itself still drives";

    // This reference shows when the first ghost is gone. The step after the second call lets its
    // destruction take effect before the check, while activeGhostCar must already point to the
    // replacement.
    Ref<GameObject> first = ghost;
    race->CreateGhostVehicle(player);
    Step(1);
    EXPECT_FALSE(first) << "one ghost at a time";
    EXPECT_NE(race->activeGhostCar.get(), nullptr);
}

}  // namespace
