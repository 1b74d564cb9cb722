#pragma once

#include <optional>
#include <vector>

#include "levels/LevelMode1.h"
#include "levels/LevelMode2.h"
#include "levels/LevelMode3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "shell/GameData.h"

// The gameplay scene's controller: when it starts it turns on the track and the car the session and the
// profile ask for (everything else of the scene starts inactive), and the HUD and level panels switch the
// player's car through it.
class GamePlayHandler : public Behaviour {
    PITLANE_OBJECT(GamePlayHandler, Behaviour)
public:
    static inline Ref<GamePlayHandler> Instance;

    std::vector<Ref<GameObject>> Player;  // garage cars, index = GameData.CharacterSelected
    std::vector<Ref<GameObject>> Tracks;  // index = GameManager.track
    // The career levels of game modes 0, 1 and 2, indexed by level number.
    std::vector<LevelMode1> levelmode1;
    std::vector<LevelMode2> levelmode2;
    std::vector<LevelMode3> levelmode3;
    int LevelNum = 0;
    Ref<GameObject> WonCutCam;
    Ref<GameObject> StartCutCam;
    Ref<GameObject> CameraTimeline;
    Ref<GameObject> GameCamera;
    Ref<GameData> Gdata;
    Ref<GameObject> BackgroundMusic;

    void Awake() override;
    void Start() override;

    void ActivateTrack();
    void ActivatePlayer();
    void DeActivatePlayer();
    void DeActivateEnvoirment();
    void ActivatFunctionsCalling();
    void DeActivatFunctionsCalling();
    void ActivateCutCam();
    void DeActivateCutCam();

    // The time limit of level LevelNum of the session's game mode; empty for another mode or a level the
    // mode does not have.
    std::optional<float> LevelTime() const;

    // The garage car the profile has chosen, or null (with a warning) when there is none to choose.
    GameObject* SelectedPlayer() const;
    // The profile: the one set here, else the session's.
    GameData* Profile() const;

private:
    static bool IsCarMode(int mode) { return mode >= 0 && mode <= 2; }
};
