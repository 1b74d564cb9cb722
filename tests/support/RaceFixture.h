#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vector3.h"
#include "presentation/hud/RaceUI.h"
#include "race/Checkpoint.h"
#include "race/RaceEnums.h"
#include "replay/GhostVehicle.h"
#include "support/EngineTest.h"

class GameData;
class GameManager;
class RaceManager;
class Statistics;
class WaypointCircuit;

// Drives its racer along the route at a set speed once the race has started:
// the stand-in for a real driver, so races are decided by the chosen speeds.
// A racer with a kinematic body is moved through the physics (and so meets
// the triggers); one without is placed directly.
class TestDriver : public Behaviour {
    PITLANE_OBJECT(TestDriver, Behaviour)
public:
    float speed = 20;    // metres per second along the route
    bool drive = true;   // false parks the racer where it is
    float distance = 0;  // along the route, picked up from the grid slot at the start
    float lane = 0;      // sideways offset from the route, kept from the grid slot
    bool onRoute = false;

    void Awake() override;
    void FixedUpdate() override;
};

// Listens to what the race core asks of the HUD.
class RecordingRaceUI : public RaceUI {
    PITLANE_OBJECT(RecordingRaceUI, RaceUI)
public:
    struct Message {
        std::string text;
        float seconds = 0;
        Color colour;
        float at = 0;  // game time when it was sent
    };
    struct Reward {
        std::string currency, vehicle, track;
    };

    std::vector<Message> messages;
    std::vector<std::pair<std::string, float>> countdownTexts;  // text, game time
    std::vector<std::pair<RaceState, float>> panelStates;       // state, game time
    std::vector<Reward> rewards;
    std::vector<float> fades;
    std::string failTitle, failReason, finishedText;
    int standingsRefreshes = 0;
    int racePanelClears = 0;

    // Only the race core's calls are recorded, not the screen's own start-up.
    void Start() override {}
    void Update() override {}
    void UpdateUIPanels() override;
    void RefreshInRaceStandings() override { ++standingsRefreshes; }
    void SetCountDownText(std::string value) override;
    Routine RaceInfo(std::string info, float time, Color c) override;
    void SetFailRace(std::string title, std::string reason) override {
        failTitle = title;
        failReason = reason;
    }
    void DisableRacePanelChildren() override { ++racePanelClears; }
    void SetFinishedText(std::string word) override { finishedText = word; }
    void SetRewardText(std::string currency, std::string vehicleUnlock, std::string trackUnlock) override {
        rewards.push_back({currency, vehicleUnlock, trackUnlock});
    }
    Routine ScreenFadeOut(float speed) override;

    bool HasMessage(const std::string& text) const;
    int CountMessages(const std::string& text) const;
};

// Counts the lap logic's calls into the ghost.
class RecordingGhost : public GhostVehicle {
    PITLANE_OBJECT(RecordingGhost, GhostVehicle)
public:
    std::vector<std::string> calls;
    // As the real ghost does, the copy stops being a racer.
    void StartGhost() override;
    void CacheValues() override { calls.push_back("CacheValues"); }
    void UseCachedValues() override { calls.push_back("UseCachedValues"); }
    void ClearValues() override { calls.push_back("ClearValues"); }
};

// Race controllers for tests of the parts that only look a race up. Neither runs a race of its own.
// One that never wakes: it is the scene's race only because it is set as the instance.
RaceManager* MakeDormantRace();
// One that wakes (becoming the instance) but stays disabled, with the race marked as started.
RaceManager* MakeStartedRace();

// An AI template: name, vehicle name, driving speed.
struct Entrant {
    std::string name;
    float speed = 20;
};

// A whole race in a small scene: a stadium-shaped route (two 160 m straights,
// two 40 m bends, 28 nodes) under "Path", a grid under "spawnPoint" behind
// the finish line, checkpoints under "CheckPoint", a finish-line trigger, the
// player and AI templates driven by TestDriver.
class RaceTest : public EngineTest {
protected:
    static constexpr int kStadiumNodes = 28;
    // Where things sit along the route, in metres from node 0.
    static constexpr float kFinishLine = -10;
    static constexpr float kFirstSlot = -25;
    static constexpr float kSlotSpacing = 8;

    void SetUp() override;

    GameManager* MakeSession(int raceType, int laps, int aiCount, int difficulty = 1);
    // The saved profile with its persistence component; `coins` as authored.
    GameData* MakeProfile(int coins = 0);
    // A closed route of these nodes under an object tagged "Path".
    WaypointCircuit* MakeRoute(const std::vector<Vector3>& nodes);
    static std::vector<Vector3> StadiumNodes();
    WaypointCircuit* MakeStadium();
    // Grid slots along the route behind the line, lanes alternating left and right.
    Transform* MakeGrid(int slots);
    GameObject* MakeCheckpointContainer();
    GameObject* MakeFinishLine(float distance = kFinishLine);
    GameObject* MakeCheckpoint(CheckpointType type, float distance, float timeToAdd = 10);
    // A racer with a kinematic box body. physics = false leaves the body out.
    GameObject* MakePlayer(float speed, bool physics = true);
    // An AI vehicle template, kept out of the scene like a prefab.
    GameObject* MakeTemplate(const Entrant& entrant, bool physics = true);
    // The race controller (configured before it wakes), the standings and the HUD listener.
    RaceManager* MakeRaceManager(const std::function<void(RaceManager&)>& configure = {});

    // Route, grid, finish line, checkpoint container, player and templates, then the race.
    RaceManager* MakeStadiumRace(float playerSpeed, const std::vector<Entrant>& opponents,
                                 const std::function<void(RaceManager&)>& configure = {}, int slots = 8);

    // Destroys the scene's objects and the templates, for a fresh race in the same test.
    void ClearScene();

    // Runs until `done` holds or `limit` seconds of game time have passed; false on the limit.
    bool RunUntil(const std::function<bool()>& done, float limit);
    // From the countdown's start to the start of the race (about 7 s with the defaults).
    void RunToStart();

    std::vector<Statistics*> Racers() const;
    Statistics* Racer(const std::string& name) const;
    Statistics* PlayerStats() const;
    // The standings from first to last: names of the racers in the standings records.
    std::vector<std::string> Standings() const;

    RecordingRaceUI* ui = nullptr;
    WaypointCircuit* circuit = nullptr;
    GameObject* player = nullptr;
    GameObject* checkpointContainer = nullptr;
    std::vector<GameObject*> templates;
};
