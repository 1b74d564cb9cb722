#pragma once

#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Color.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "presentation/hud/DriftResults.h"
#include "presentation/hud/DriftingUI.h"
#include "presentation/hud/RacerInfoUI.h"
#include "presentation/hud/RacingUI.h"
#include "presentation/hud/Rewards.h"
#include "presentation/hud/VehicleUI.h"

class DriftPointController;
class GameData;
class Statistics;

// The race screen controller: the HUD texts and gauges, the panels that follow the race state, the
// message line, the fades, the start cut-scene, pause, restart and exit, and the grid, standings and
// results tables. It polls the race controller, the standings and the player's statistics every frame and
// never changes race rules. The calls the race core makes are virtual so a test can listen to them.
class RaceUI : public Behaviour {
    PITLANE_OBJECT(RaceUI, Behaviour)
public:
    std::vector<Ref<GameObject>> GamePlayButtons;
    Ref<GameObject> BackGroundMusic;
    Ref<GameObject> StartCutCam;
    Ref<GameObject> CameraTimeline;
    Ref<GameObject> GameCamera;
    Ref<GameData> Gdata;
    Ref<GameObject> MiniMapCamera;
    static inline Ref<RaceUI> instance;
    Ref<Statistics> player;
    Ref<DriftPointController> driftpointcontroller;
    Ref<GameObject> startingGridPanel;
    std::vector<RacerInfoUI> startingGrid;
    Ref<GameObject> racePanel;
    Ref<GameObject> pausePanel;
    RacingUI racingUI;
    DriftingUI driftUI;
    VehicleUI vehicleUI;
    Ref<GameObject> failRacePanel;
    Ref<Text> failTitle;
    Ref<Text> failReason;
    Ref<GameObject> raceCompletePanel;
    Ref<GameObject> raceResultsPanel;
    Ref<GameObject> driftResultsPanel;
    std::vector<RacerInfoUI> raceResults;
    DriftResults driftResults;
    Rewards rewardTexts;
    Ref<GameObject> replayPanel;
    Ref<Image> progressBar;
    Ref<Image> screenFade;
    float fadeSpeed = 0.5f;
    bool fadeOnStart = true;
    bool fadeOnExit = true;
    std::string menuScene = "MainManu";
    std::vector<std::string> raceInfos;
    Ref<AudioSource> Hooter;
    bool complete = false;
    bool fail = false;
    Ref<AudioSource> RaceComplete;
    Ref<AudioSource> Won;
    // Shown with the results once a replay of the race exists.
    Ref<GameObject> watchReplayButton;
    Ref<GameObject> saveReplayButton;
    // True from the start of the opening cut-scene until its camera hands over to the race cameras.
    bool cutScenePlaying = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    // Race flow, called by the race core.
    virtual void UpdateUIPanels();
    virtual void SetCountDownText(std::string value);
    virtual void DisableRacePanelChildren();
    virtual void SetFinishedText(std::string word);
    // Starts the RaceInfo routine on this object.
    void ShowRaceInfo(const std::string& info, float time, const Color& c);
    virtual Routine RaceInfo(std::string info, float time, Color c);
    void CheckRaceInfoList();
    Routine ShowDriftRaceInfo(std::string info, Color c);
    virtual void SetFailRace(std::string title, std::string reason);
    virtual Routine ScreenFadeOut(float speed);
    Routine ScreenFadeIn(float speed, bool loadScene, std::string scene);

    // Buttons and scene events.
    void StartCutScene();
    void StartCountDown(float time);
    void PauseResume();
    void RpauseGame();
    void RresumeGame();
    void Restart();
    void Exit();
    void ActivateGamePlayButtons();
    void DeActivateGamePlayButtons();
    // Watches the recorded race, when there is one.
    void WatchReplay();
    // The replay screen's buttons, passed on to the race's recorder (which sits on the track, not here).
    void ReplaySpeed(int speed);
    // The replay screen's camera button: cinematic, chase, the car's own camera spots, and round again.
    void ReplayCamera();
    void ReplayPause();
    void ExitReplay();
    // Writes the race's replay into the save folder's "replays" folder and says where.
    void SaveReplay();

    // The per-frame parts, in the order a frame runs them.
    void UpdateHUD();
    void RaceTypeHUD();
    void WrongWay();
    void CountdownDigits();
    void UpdateGauges();

    // Grid, standings, results and rewards.
    void ShowStartingGrid();
    virtual void RefreshInRaceStandings();
    void ShowInRaceStandings();
    void ShowRaceResults();
    void ShowDriftResults();
    virtual void SetRewardText(std::string currency, std::string vehicleUnlock, std::string trackUnlock);
    void FinalNextButton();

    // The texts the HUD composes.
    static std::string PlaceSuffix(int rank);  // "st", "nd", "rd", "th" for 1 to 6; empty otherwise
    static std::string PreviousLapText(const std::string& prevLapTime);
    // "Best " and the player's stored best lap on this track, or "Best --:--:--".
    static std::string BestLapText();

private:
    Routine CutScene();
    void ClearUI();
    void ConfigureRaceType();
    void FindPlayer();
    GameObject* PlayerCar() const;
    std::string StandingsName(const Statistics& racer, float speedRecord) const;
    static void Show(GameObject* object, bool on);
    static void SelectFirstButton(GameObject* panel);
    static void ShowRowsInUse(std::vector<RacerInfoUI>& rows, int racers);
    static void Write(Text* text, const std::string& value);

    bool gridHeldCar_ = false;  // the starting grid switched the player's car off
    // The car whose dashboard read-outs were last looked for, so the scene is searched once per car, not per frame.
    Ref<Statistics> readoutsSearchedFor_;
};
