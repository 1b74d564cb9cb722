#pragma once

#include <string>
#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "race/Checkpoint.h"
#include "race/RacerDetails.h"

// A racer's race: who it is, where it stands, its lap and timers, and the
// flags the rest of the race reads. Every frame it follows the route's nodes
// so a lap only counts once the whole ring has been driven, runs the timers,
// watches for wrong-way driving and for lying on the roof, and respawns the
// racer when needed. Crossing the finish line counts the lap.
class Statistics : public Behaviour {
    PITLANE_OBJECT(Statistics, Behaviour)
public:
    RacerDetails racerDetails;
    int rank = 0;
    int lap = 1;
    int checkpoint = 0;
    std::string currentLapTime;
    std::string prevLapTime;
    std::string totalRaceTime;
    std::string bestLapTime;
    float lapTimeCounter = 0;
    float totalTimeCounter = 0;
    float prevLapCounter = 0;
    float bestLapCounter = 0;  // 0 while there is no best lap yet
    float registerDistance = 10;
    float reviveTimer = 0;
    float wrongwayTimer = 0;
    Ref<Transform> lastPassedNode;  // where a respawn puts the racer
    Ref<Transform> target;          // the progress tracker's look-ahead point
    int currentNodeNumber = 0;
    std::vector<Ref<Transform>> path;
    std::vector<bool> passednodes;
    std::vector<Ref<Transform>> checkpoints;
    std::vector<bool> passedcheckpoints;
    bool finishedRace = false;
    bool knockedOut = false;
    bool goingWrongway = false;
    bool passedAllNodes = false;
    bool infiniteLaps = false;
    float speedRecord = 0;
    int respawns = 0;  // times the racer was put back on the route

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider* other) override;

    void FinishRace();
    void NewLap();
    void CheckForBestTime();
    void AIMode();
    void PlayerMode();
    void RegisterCheckpoint(CheckpointType type, float timeToAdd);
    void GhostVehicleLogic(bool firstLap, bool beatLastLap);

    void GetPath();
    void CalculateRaceTimes();
    void CheckForWrongway();
    void CheckForRespawn();

    bool IsPlayer() const { return CompareTag("Player"); }

    // The racer a collider belongs to: the nearest object at or above it that
    // carries Statistics. Racers sit under grouping objects ("Cars/..."), so the
    // scene root says nothing about who was hit. Null when no racer owns it.
    static Statistics* OwnerOf(Transform* part);

    // Whether a racer turned `own` runs against the route turned `heading`: their headings (the
    // yaws, eulerAngles.y) lie 120 to 230 degrees apart, read as the difference of the two angles.
    static bool FacingBack(const Quaternion& heading, const Quaternion& own);
    // The same answer straight from the two angles, which the above skips where it cannot be yes.
    static bool FacingBackByAngles(const Quaternion& heading, const Quaternion& own);

    // The stored best-lap keys of the running race's track: "BestTime" (text)
    // and "BestTimeFloat" (seconds) followed by RaceManager::BestTimeKeySuffix().
    // Everything that reads or writes a best lap goes through these.
    static std::string BestTimeKey();
    static std::string BestTimeFloatKey();

private:
    void FindPath();
    void FindCheckpoints();
    void Initialize();
    void ShowInfo(const std::string& text, float seconds);
};
