#pragma once

#include <vector>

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
    void ActivatFunctionsCalling();
    void DeActivatFunctionsCalling();
    void ActivateCutCam();
    void DeActivateCutCam();

    // The garage car the profile has chosen, or null (with a warning) when there is none to choose.
    GameObject* SelectedPlayer() const;
    // The profile: the one set here, else the session's.
    GameData* Profile() const;

private:
    static bool IsCarMode(int mode) { return mode >= 0 && mode <= 2; }
};
