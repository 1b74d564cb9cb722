#pragma once

#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "shell/GameData.h"

// The session: the menu's choices, carried from the start-up scene to the end
// of the run and never saved. Enumerated choices cross scenes as plain ints.
class GameManager : public Behaviour {
    PITLANE_OBJECT(GameManager, Behaviour)
public:
    static inline Ref<GameManager> Instance;

    int LevelSelected = 0;
    int GMode = 0;
    int track = 0;
    int RType = 0;       // 0 circuit, 1 checkpoints, 2 lap knockout, 3 elimination
    int Laps = 0;        // the race runs Laps + 1 laps
    int AICount = 0;     // the race has AICount + 2 racers, the player included
    int Difficulty = 0;  // 0 easy, 1 medium, 2 hard
    int Enovrment = 0;
    int Fail = 0;
    int Controll = 0;  // 0 touch buttons, 1 tilt, 2 steering wheel
    int Score = 0;
    Ref<GameData> StoreData;
    bool SoundStop = false;
    bool flag = false;
    bool GamePlayToMainManu = false;
    bool LvlCompleteCheckNext = false;
    bool Continue = false;
    bool Hint = false;
    bool levelRewarded = false;
    bool ObjectBuy = false;
    bool ContinueCheck = false;
    bool WatchF = false;
    bool WatchVideoCoin = false;

    void Awake() override;
    // The run's first session takes the race settings given at start-up (raceTrack, raceLaps, raceOpponents,
    // raceDifficulty, as with --set) over the scene's values; settings left null keep them.
    void ApplySessionSettings();
    // "easy", "medium", "hard" as the Difficulty value 0, 1, 2; -1 for any other text.
    static int DifficultyFromName(const std::string& name);
    void Start() override;

    // Loads the scene at once (at the end of this frame); the session survives it.
    void ChangeScene(std::string SceneName);
};
