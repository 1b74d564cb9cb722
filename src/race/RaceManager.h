#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "race/RaceEnums.h"
#include "race/RaceRewards.h"

class Material;
class Statistics;

// The one controller of a race scene: turns the session's choices into race
// settings, finds the route, grid and checkpoints by tag, places the player,
// creates, names and tunes the AI racers, runs the countdown and owns the race
// state. It also applies the race-type rules: eliminations, knockouts,
// respawns, the player's finish and its rewards.
class RaceManager : public Behaviour {
    PITLANE_OBJECT(RaceManager, Behaviour)
public:
    static inline Ref<RaceManager> instance;
    // The standings hold this many racers at most.
    static constexpr int kMaxRacers = 100;

    AiDifficulty aiDifficulty = AiDifficulty::Custom;
    RaceType _raceType = RaceType::Circuit;
    RaceState _raceState = RaceState::StartingGrid;
    PlayerSpawnPosition _playerSpawnPosition = PlayerSpawnPosition::Randomized;
    AISpawnType _aiSpawnType = AISpawnType::Randomized;
    TimerType timerType = TimerType::CountUp;
    int totalLaps = 3;
    int totalRacers = 4;
    int playerStartRank = 4;
    int countdownFrom = 3;
    int currentCountdownTime = 0;
    float raceDistance = 0;
    float countdownDelay = 3;
    float countdownTimer = 1;
    float initialCheckpointTime = 10;
    float driftTimeLimit = 60;
    float eliminationTime = 60;
    float eliminationCounter = 0;
    float ghostAlpha = 0.3f;
    float goldDriftPoints = 10000;
    float silverDriftPoints = 5000;
    float bronzeDriftPoints = 1000;
    Ref<Transform> pathContainer;
    Ref<Transform> spawnpointContainer;
    Ref<Transform> checkpointContainer;
    Ref<Transform> timeTrialStartPoint;
    Ref<GameObject> playerCar;
    Ref<GameObject> playerPointer;
    Ref<GameObject> opponentPointer;
    Ref<GameObject> racerName;
    Ref<GameObject> activeGhostCar;
    std::vector<Ref<GameObject>> opponentCars;
    std::vector<Ref<Transform>> spawnpoints;
    std::vector<RaceRewards> raceRewards;
    std::vector<std::string> opponentNamesList;
    std::vector<Ref<Statistics>> eliminationList;
    std::optional<std::string> opponentNames;
    std::string playerName = "You";
    std::string ghostShader;  // shader name; empty for "Transparent/Diffuse"
    std::shared_ptr<Material> ghostMaterial;
    bool startCountdown = false;
    bool continueAfterFinish = true;
    bool showRacerNames = true;
    bool showRacerPointers = true;
    bool showRaceInfoMessages = true;
    bool forceWrongwayRespawn = false;
    bool raceStarted = false;
    bool raceCompleted = false;
    bool loadRacePreferences = false;
    bool allowDuplicateRacers = false;
    bool assignAiRacerNames = true;
    bool assignPlayerName = true;
    bool enableGhostVehicle = true;
    bool useGhostMaterial = false;
    bool enableReplay = true;
    bool autoStartReplay = false;
    bool showStartingGrid = false;
    bool timeTrialAutoDrive = true;
    bool timeLimit = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    // Start-up and spawning.
    void ConfigureNodes();
    void SpawnRacers();
    void SetRacerPreferences();
    void LoadRacerNames();
    Routine Countdown(float delay);
    void StartRace();
    void SwitchRaceState(RaceState state);
    void PauseRace();
    static int SetValue(int val, int otherVal);
    static std::string ReplaceString(std::string value, const std::string& toRemove);

    // Ghosts.
    void ChangeLayer(Transform* racer, const std::string& layerName);
    void ChangeMaterial(Transform* racer);
    void CreateGhostVehicle(GameObject* racer);
    // The player car's parts for the time trial (run-up, ghost) and the drift race (scoring).
    void AddRaceTypeComponents();
    void DisableRacerInput(GameObject* racer);

    // Rules and outcomes.
    void EndRace(int rank);
    void CalculateRaceRewards(int position);
    void KnockoutRacer(Statistics* racer);
    Statistics* GetLastPlace();
    void AllOpponentsEliminated();
    void RespawnRacer(Transform* racer, Transform* node, float ignoreCollisionTime);
    Routine Respawn(Ref<Transform> racer, Ref<Transform> node, float ignoreCollisionTime);
    void AutoStartReplay();
    static std::string FormatTime(float seconds);

    // What follows "BestTime" and "BestTimeFloat" in the stored best-lap keys:
    // the scene's name, and the active track's own object name (never its
    // grouping parent) where the scene holds several tracks, so the tracks of
    // one scene keep their own records. Use Statistics::BestTimeKey().
    static std::string BestTimeKeySuffix();

    // Every transform below the container, depth-first in child order, the
    // container itself left out: route nodes, grid slots (active ones), a
    // racer's parts (all of them).
    static std::vector<Transform*> ChildNodes(Transform* container, bool includeInactive = false);

private:
    Routine EndRaceRoutine();
    void ApplyRaceTypeSettings();
    bool FindContainers();
    void EliminationTimer();
    static std::vector<Statistics*> FindRacers();
};
