/*
 * Runs the race screen: panels, HUD, messages, fades, cut-scene, pause and replay buttons, results
 * and gauges. Start clears the texts and sets up the race type, UpdateUIPanels matches the panels
 * to the race controller's state, and Update refreshes the HUD and gauges once a player has been
 * found. The race state is read from RaceManager and the order of racers from RankManager; this
 * class keeps just its display state and a few once-only flags. Longer effects run as routines
 * that check their widgets again after waiting.
 */
#include "presentation/hud/RaceUI.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "ads/MonetizationManager.h"
#include "platform/app/Engine.h"
#include "platform/audio/AudioListener.h"
#include "platform/carphysics/CarPhysics.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/TextFormat.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/system/Application.h"
#include "platform/timeline/PlayableDirector.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "presentation/audio/SoundManager.h"
#include "presentation/cameras/CameraManager.h"
#include "race/DriftPointController.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayManager.h"
#include "shell/GameData.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/OpponentControl.h"

PITLANE_DEFINE_TYPE(RaceUI)

void RaceUI::Reflect(TypeBuilder<RaceUI>& type) {
    type.Field("GamePlayButtons", &RaceUI::GamePlayButtons)
        .Field("BackGroundMusic", &RaceUI::BackGroundMusic)
        .Field("StartCutCam", &RaceUI::StartCutCam)
        .Field("CameraTimeline", &RaceUI::CameraTimeline)
        .Field("GameCamera", &RaceUI::GameCamera)
        .Field("Gdata", &RaceUI::Gdata)
        .Field("MiniMapCamera", &RaceUI::MiniMapCamera)
        .Field("startingGridPanel", &RaceUI::startingGridPanel)
        .Field("startingGrid", &RaceUI::startingGrid)
        .Field("racePanel", &RaceUI::racePanel)
        .Field("pausePanel", &RaceUI::pausePanel)
        .Field("racingUI", &RaceUI::racingUI)
        .Field("driftUI", &RaceUI::driftUI)
        .Field("vehicleUI", &RaceUI::vehicleUI)
        .Field("failRacePanel", &RaceUI::failRacePanel)
        .Field("failTitle", &RaceUI::failTitle)
        .Field("failReason", &RaceUI::failReason)
        .Field("raceCompletePanel", &RaceUI::raceCompletePanel)
        .Field("raceResultsPanel", &RaceUI::raceResultsPanel)
        .Field("driftResultsPanel", &RaceUI::driftResultsPanel)
        .Field("raceResults", &RaceUI::raceResults)
        .Field("driftResults", &RaceUI::driftResults)
        .Field("rewardTexts", &RaceUI::rewardTexts)
        .Field("replayPanel", &RaceUI::replayPanel)
        .Field("progressBar", &RaceUI::progressBar)
        .Field("screenFade", &RaceUI::screenFade)
        .Field("fadeSpeed", &RaceUI::fadeSpeed)
        .Field("fadeOnStart", &RaceUI::fadeOnStart)
        .Field("fadeOnExit", &RaceUI::fadeOnExit)
        .Field("menuScene", &RaceUI::menuScene)
        .Field("Hooter", &RaceUI::Hooter)
        .Field("RaceComplete", &RaceUI::RaceComplete)
        .Field("Won", &RaceUI::Won)
        .Field("watchReplayButton", &RaceUI::watchReplayButton)
        .Field("saveReplayButton", &RaceUI::saveReplayButton)
        .Method("UpdateUIPanels", &RaceUI::UpdateUIPanels)
        .Method("SetCountDownText", &RaceUI::SetCountDownText)
        .Method("DisableRacePanelChildren", &RaceUI::DisableRacePanelChildren)
        .Method("SetFinishedText", &RaceUI::SetFinishedText)
        .Method("ScreenFadeOut", &RaceUI::ScreenFadeOut)
        .Method("StartCutScene", &RaceUI::StartCutScene)
        .Method("StartCountDown", &RaceUI::StartCountDown)
        .Method("PauseResume", &RaceUI::PauseResume)
        .Method("RpauseGame", &RaceUI::RpauseGame)
        .Method("RresumeGame", &RaceUI::RresumeGame)
        .Method("Restart", &RaceUI::Restart)
        .Method("Exit", &RaceUI::Exit)
        .Method("ActivateGamePlayButtons", &RaceUI::ActivateGamePlayButtons)
        .Method("DeActivateGamePlayButtons", &RaceUI::DeActivateGamePlayButtons)
        .Method("WatchReplay", &RaceUI::WatchReplay)
        .Method("ReplaySpeed", &RaceUI::ReplaySpeed)
        .Method("ReplayCamera", &RaceUI::ReplayCamera)
        .Method("ReplayPause", &RaceUI::ReplayPause)
        .Method("ExitReplay", &RaceUI::ExitReplay)
        .Method("SaveReplay", &RaceUI::SaveReplay)
        .Method("RefreshInRaceStandings", &RaceUI::RefreshInRaceStandings)
        .Method("FinalNextButton", &RaceUI::FinalNextButton)
        // Its clearing hides the standings rows before the race controller's spawning shows the used ones.
        .ExecutionOrder(-60);
}

// --- helpers ----------------------------------------------------------------------------

void RaceUI::Show(GameObject* object, bool on) {
    // A null object is ignored and SetActive is called only on a change, so callers can state the
    // wanted result every frame.
    if (object && object->activeSelf() != on) object->SetActive(on);
}

// The text is assigned only when it differs, since the HUD calls this each frame with mostly
// unchanged values.
void RaceUI::Write(Text* text, const std::string& value) {
    if (text && text->text != value) text->text = value;
}

// The profile's index is checked against the handler's list: with three cars, an index of 3 or -1
// gives null. Without a profile the handler's own selection is used. Callers must expect null.
GameObject* RaceUI::PlayerCar() const {
    GamePlayHandler* handler = GamePlayHandler::Instance;
    if (!handler) return nullptr;
    if (GameData* profile = Gdata.get()) {
        int index = profile->CharacterSelected;
        if (index < 0 || index >= static_cast<int>(handler->Player.size())) return nullptr;
        return handler->Player[static_cast<size_t>(index)];
    }
    return handler->SelectedPlayer();
}

// Ranks above 6, and 0, give an empty suffix, which ShowRaceResults takes as a sign to leave the
// finishing place unwritten.
std::string RaceUI::PlaceSuffix(int rank) {
    switch (rank) {
        case 1:
            return "st";
        case 2:
            return "nd";
        case 3:
            return "rd";
        case 4:
        case 5:
        case 6:
            return "th";
        default:
            return "";
    }
}

std::string RaceUI::PreviousLapText(const std::string& prevLapTime) {
    return prevLapTime.empty() ? "Last --:--:--" : "Last " + prevLapTime;
}

std::string RaceUI::BestLapText() {
    // The suffix separates the stored best times, so the same one must be used wherever a time is
    // saved.
    const std::string key = "BestTime" + RaceManager::BestTimeKeySuffix();
    return PlayerPrefs::HasKey(key) ? "Best " + PlayerPrefs::GetString(key) : "Best --:--:--";
}

// --- creation and start-up --------------------------------------------------------------

void RaceUI::Awake() { instance = this; }

void RaceUI::Start() {
    if (GameManager* session = GameManager::Instance) {
        // Any other value of Controll leaves the current controller choice as it is.
        switch (session->Controll) {
            case 2:
                CarPhysics::SelectMobileController(MobileControllerKind::SteeringWheel);
                break;
            case 1:
                CarPhysics::SelectMobileController(MobileControllerKind::Tilt);
                break;
            case 0:
                CarPhysics::SelectMobileController(MobileControllerKind::TouchButtons);
                break;
            default:
                break;
        }
    }
    // The order matters below: ClearUI hides the standings rows and empties the texts, so it has
    // to run before the race type and panel steps fill and show what is needed.
    if (fadeOnStart && screenFade) StartRoutine(ScreenFadeOut(fadeSpeed));
    ClearUI();
    ConfigureRaceType();
    UpdateUIPanels();
}

void RaceUI::ClearUI() {
    for (RacerInfoUI& row : startingGrid) {
        Write(row.position, "");
        Write(row.name, "");
        Write(row.vehicleName, "");
    }
    for (size_t i = 0; i < racingUI.inRaceStandings.size(); ++i) {
        RacerInfoUI& row = racingUI.inRaceStandings[i];
        // A row without a position text is skipped, as its container is found through that text's
        // parent.
        if (!row.position) continue;
        // The numbers are written here once, 1 for the first row, and stay: later updates put a
        // different racer in the row, not a different number. The containers are hidden until
        // RefreshInRaceStandings shows those in use.
        row.position->text = std::to_string(i + 1);
        Show(row.position->transform()->parent() ? row.position->transform()->parent()->gameObject() : nullptr, false);
    }
    for (RacerInfoUI& row : raceResults) {
        Write(row.position, "");
        Write(row.name, "");
        Write(row.totalTime, "");
        Write(row.vehicleName, "");
        Write(row.bestLapTime, "");
    }
    Write(racingUI.raceInfo, "");
    Write(racingUI.countdown, "");
    Write(racingUI.finishedText, "");
    Write(rewardTexts.rewardCurrency, "");
    Write(rewardTexts.rewardVehicle, "");
    Write(rewardTexts.rewardTrack, "");
}

// Swaps the drift panel and results for the ordinary results according to the race type. The medal
// goals are written here once, not with the per-frame HUD.
void RaceUI::ConfigureRaceType() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    const bool drift = race->_raceType == RaceType::Drift;
    Show(driftUI.driftPanel, drift);
    Show(raceResultsPanel, !drift);
    Show(driftResultsPanel, drift);
    if (drift) {
        Write(driftUI.goldPoints, TextFormat::N0(race->goldDriftPoints));
        Write(driftUI.silverPoints, TextFormat::N0(race->silverDriftPoints));
        Write(driftUI.bronzePoints, TextFormat::N0(race->bronzeDriftPoints));
    }
}

// --- panels -----------------------------------------------------------------------------

void RaceUI::UpdateUIPanels() {
    // Reads the state and does not change it, so whoever changes the state has to do so before
    // calling this.
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    const RaceState state = race->_raceState;
    // The grid holds the player's car; nothing else hands it back once the race is on.
    if (state == RaceState::Racing && gridHeldCar_) {
        // Cleared so that the car is handed back once. Returning to Racing from a pause does not
        // switch on a controller that something else has switched off meanwhile.
        gridHeldCar_ = false;
        CarPhysics::SetControllerEnabled(PlayerCar(), true);
    }
    // Each panel is compared with a different state, so at most one of these five is asked to
    // show.
    Show(startingGridPanel, state == RaceState::StartingGrid);
    Show(racePanel, state == RaceState::Racing);
    Show(pausePanel, state == RaceState::Paused);
    Show(raceCompletePanel, state == RaceState::Complete);
    Show(replayPanel, state == RaceState::Replay);
    if (state == RaceState::KnockedOut) {
        // The fail flag lets the ad and the panel's appearance happen on the first knocked-out
        // call; repeated calls pass by.
        if (failRacePanel && !fail) {
            fail = true;
            if (MonetizationManager* ads = MonetizationManager::instance) ads->ShowInterstitialMediationLevelFail();
            Show(failRacePanel, true);
        }
    } else {
        Show(failRacePanel, false);
    }
    if (state == RaceState::Complete) {
        // WatchReplay and SaveReplay refuse an empty recording on the same test, so the buttons
        // are hidden when they would do nothing.
        ReplayManager* replay = ReplayManager::instance;
        Show(watchReplayButton, replay && replay->TotalFrames > 0);
        Show(saveReplayButton, replay && replay->TotalFrames > 0);
    }
    // Keys and pads start on the screen's first button.
    switch (state) {
        // Done after the panels are switched, because SelectFirstButton ignores a panel that is
        // not active in the hierarchy.
        case RaceState::Paused:
            SelectFirstButton(pausePanel);
            break;
        case RaceState::Complete:
            SelectFirstButton(raceCompletePanel);
            break;
        case RaceState::KnockedOut:
            SelectFirstButton(failRacePanel);
            break;
        default:
            break;
    }
}

void RaceUI::SelectFirstButton(GameObject* panel) {
    if (!panel || !panel->activeInHierarchy()) return;
    if (Button* button = panel->GetComponentInChildren<Button>())
        EventSystem::current()->SetSelectedGameObject(button->gameObject());
}

// --- every frame ------------------------------------------------------------------------

void RaceUI::FindPlayer() {
    // The tagged object counts as the player only once it has a Statistics component; until then
    // Update calls this again each frame. The drift scorer is optional.
    GameObject* object = GameObject::FindWithTag("Player");
    if (!object) return;
    Statistics* stats = object->GetComponent<Statistics>();
    if (!stats) return;
    player = stats;
    if (auto* scorer = object->GetComponent<DriftPointController>()) driftpointcontroller = scorer;
}

void RaceUI::Update() {
    // Escape pauses the race (the player's input asks the race controller); a desktop player quits with F10.
    if (Input::GetKeyDown(KeyCode::F10)) Application::Quit();
    // A second race screen (a recorder standing in for it) has taken over: this one stays idle.
    if (instance.get() != this) return;
    if (!player) {
        FindPlayer();
        return;
    }
    UpdateHUD();
    UpdateGauges();
}

// Writes the texts common to all states first, then what belongs to the current one. It reads the
// state afresh each frame and needs no notice of a change.
void RaceUI::UpdateHUD() {
    RaceManager* race = RaceManager::instance;
    if (!race || !player) return;
    RaceTypeHUD();
    switch (race->_raceState) {
        case RaceState::StartingGrid:
            ShowStartingGrid();
            break;
        case RaceState::Racing:
            CountdownDigits();
            ShowInRaceStandings();
            WrongWay();
            break;
        case RaceState::Complete:
            if (race->_raceType == RaceType::Drift)
                ShowDriftResults();
            else
                ShowRaceResults();
            // The results are rewritten every frame while the state lasts, but the flag keeps the
            // ad to one request.
            if (!complete) {
                complete = true;
                if (MonetizationManager* ads = MonetizationManager::instance)
                    ads->ShowInterstitialMediationLevelComplete();
            }
            break;
        case RaceState::Replay:
            if (progressBar)
                if (ReplayManager* replay = ReplayManager::instance) progressBar->SetFillAmount(replay->ReplayPercent);
            break;
        case RaceState::Paused:
        case RaceState::KnockedOut:
            break;
    }
}

// Fills the same set of texts with wording that depends on the race type. Fields with no meaning
// for a type are written empty, so nothing from before stays on screen.
void RaceUI::RaceTypeHUD() {
    RaceManager* race = RaceManager::instance;
    Statistics* p = player;
    if (!race || !p) return;
    RankManager* standings = RankManager::instance;
    const std::string rank = std::to_string(p->rank);
    // Without a RankManager the field size is shown as 0.
    const std::string racers = std::to_string(standings ? standings->currentRacers : 0);
    const std::string lap = std::to_string(p->lap);
    const std::string laps = std::to_string(race->totalLaps);
    const std::string previous = PreviousLapText(p->prevLapTime);
    RacingUI& ui = racingUI;
    switch (race->_raceType) {
        case RaceType::TimeTrial:
            Write(ui.rank, "Pos " + rank + "/" + racers);
            Write(ui.lap, "LAP  " + lap + "/" + laps);
            Write(ui.currentLapTime, "CURRENT  " + p->currentLapTime);
            Write(ui.totalTime, "Total " + p->totalRaceTime);
            Write(ui.previousLapTime, previous);
            break;
        case RaceType::Checkpoints:
            Write(ui.rank, "POS" + rank + "/" + racers);
            // The total counts every lap: 5 checkpoints over 3 laps read as "CP n/15".
            Write(ui.lap, "CP " + std::to_string(p->checkpoint) + "/" +
                              std::to_string(static_cast<int>(p->checkpoints.size()) * race->totalLaps));
            Write(ui.currentLapTime, "Time : " + p->currentLapTime);
            Write(ui.totalTime, "");
            Write(ui.previousLapTime, "");
            break;
        case RaceType::Elimination:
            Write(ui.rank, "POS" + rank + "/" + racers);
            Write(ui.lap, "LAP" + lap + "/" + laps);
            // The lap-time text shows the elimination counter here, not the player's lap time.
            Write(ui.currentLapTime, "TIME LEFT" + RaceManager::FormatTime(race->eliminationCounter));
            Write(ui.totalTime, "Total " + p->totalRaceTime);
            Write(ui.previousLapTime, previous);
            break;
        case RaceType::Drift:
            Write(ui.rank, "");
            Write(ui.lap, "Lap " + lap + "/" + laps);
            Write(ui.currentLapTime, "Time " + p->currentLapTime);
            Write(ui.totalTime, "Total " + p->totalRaceTime);
            Write(ui.previousLapTime, previous);
            if (DriftPointController* scorer = driftpointcontroller) {
                Write(driftUI.totalDriftPoints, TextFormat::N0(scorer->totalDriftPoints) + " Pts");
                // A score of 0 leaves the line blank, and a multiplier below 2 is hidden in the
                // same way, so "x 1" does not appear.
                Write(driftUI.currentDriftPoints,
                      scorer->currentDriftPoints > 0 ? "+ " + TextFormat::N0(scorer->currentDriftPoints) + " Pts" : "");
                Write(driftUI.driftMultiplier,
                      scorer->driftMultiplier >= 2 ? "x " + std::to_string(scorer->driftMultiplier) : "");
            }
            break;
        default:
            Write(ui.rank, "POS :" + rank + "/" + racers);
            Write(ui.lap, "LAP :" + lap + "/" + laps);
            Write(ui.currentLapTime, "CURRENT :" + p->currentLapTime);
            Write(ui.totalTime, p->totalRaceTime);
            Write(ui.previousLapTime, previous);
            break;
    }
    // The text is tested first because BestLapText looks the time up in PlayerPrefs, work that is
    // wasted without a field to show it.
    if (ui.bestLapTime) Write(ui.bestLapTime, BestLapText());
}

// The race core writes only "GO!" and clears it; the numbers before it come from its countdown step, the
// first step (one above the start number) left blank as the moment to get ready.
void RaceUI::CountdownDigits() {
    RaceManager* race = RaceManager::instance;
    // Once startCountdown is false the text is left alone, so a word set through SetCountDownText
    // is not wiped from here.
    if (!race || !race->startCountdown || !racingUI.countdown) return;
    const int step = race->currentCountdownTime;
    // With countdownFrom at 3, step 4 shows nothing, steps 3, 2 and 1 show their digit, and 0 is
    // blank again.
    Write(racingUI.countdown, step >= 1 && step <= race->countdownFrom ? std::to_string(step) : "");
}

void RaceUI::WrongWay() {
    Statistics* p = player;
    if (!p) return;
    Write(racingUI.wrongwayText, p->goingWrongway ? "Wrong Way!" : "");
    // The image is switched only when its state differs from the flag, as Write does for the text
    // above.
    if (Image* image = racingUI.wrongwayImage; image && image->enabled() != p->goingWrongway)
        image->SetEnabled(p->goingWrongway);
}

// --- messages ---------------------------------------------------------------------------

void RaceUI::SetCountDownText(std::string value) {
    if (racingUI.countdown) racingUI.countdown->text = value;
}

void RaceUI::ShowRaceInfo(const std::string& info, float time, const Color& c) {
    StartRoutine(RaceInfo(info, time, c));
}

// Shows one message, waits, fades it and then starts the next. The arguments are taken by value
// because the routine outlives the call that started it, and references would dangle after the
// first wait.
Routine RaceUI::RaceInfo(std::string info, float time, Color c) {
    Text* line = racingUI.raceInfo;
    if (!line) co_return;
    // Text on the line means another message is showing. Only the wording is queued; the time and
    // colour asked for are dropped, and CheckRaceInfoList later shows it for 2 seconds in white.
    if (!line->text.empty()) {
        raceInfos.push_back(info);
        co_return;
    }
    line->text = info;
    Color colour = c;
    colour.a = 1;
    line->color = colour;
    co_await Wait::Seconds(time);
    while (line->color.a > 0.01f) {
        co_await Wait::NextFrame();
        // Checked again after the wait, as the widget may have gone with its scene in the
        // meantime.
        if (!racingUI.raceInfo) co_return;
        // Two units of alpha a second: the fade from 1 to 0.01 takes about half a second.
        colour.a -= 2 * Time::deltaTime;
        line->color = colour;
    }
    // Must be emptied before the next message is started, or that one would find the line busy and
    // go back to the queue.
    line->text.clear();
    CheckRaceInfoList();
}

void RaceUI::CheckRaceInfoList() {
    if (raceInfos.empty()) return;
    // The last one queued is shown first: with A, B and C waiting, C comes next.
    std::string next = raceInfos.back();
    raceInfos.pop_back();
    StartRoutine(RaceInfo(next, 2, Color::white));
}

// Unlike RaceInfo this keeps no queue: a new message replaces the one on show at once.
Routine RaceUI::ShowDriftRaceInfo(std::string info, Color c) {
    Text* line = driftUI.driftStatus;
    if (!line) co_return;
    line->text = info;
    line->color = c;
    co_await Wait::Seconds(2);
    // The field is read again after the wait instead of using the earlier pointer, which may be
    // stale by then.
    if (Text* still = driftUI.driftStatus) still->text.clear();
}

void RaceUI::SetFailRace(std::string title, std::string reason) {
    if (failTitle) failTitle->text = title;
    if (failReason) failReason->text = reason;
}

// --- countdown and finish ---------------------------------------------------------------

void RaceUI::DisableRacePanelChildren() {
    // The finished text should sit directly under the race panel: a parent in between with a
    // RectTransform would itself be collected for hiding and take the text with it.
    Text* finished = racingUI.finishedText;
    GameObject* panel = racePanel;
    if (!finished || !panel) return;
    GameObject* keep = finished->gameObject();
    // Objects are gathered first and hidden afterwards, so the hierarchy is not changed while it
    // is being walked.
    std::vector<GameObject*> hide;
    panel->VisitHierarchy(false, [&](const GameObject& object) {
        if (&object != panel && &object != keep && object.GetComponent<RectTransform>())
            hide.push_back(const_cast<GameObject*>(&object));
        return true;
    });
    for (GameObject* object : hide) object->SetActive(false);
}

void RaceUI::SetFinishedText(std::string word) {
    Text* finished = racingUI.finishedText;
    // Without the text widget the whole finish is skipped, including stopping the music and
    // playing the sounds.
    if (!finished) return;
    finished->text = word;
    if (GameObject* music = BackGroundMusic)
        if (auto* source = music->GetComponent<AudioSource>()) source->Stop();
    if (AudioSource* sound = RaceComplete) sound->Play();
    if (AudioSource* sound = Won) sound->Play();
}

// --- fades ------------------------------------------------------------------------------

Routine RaceUI::ScreenFadeOut(float speed) {
    Image* fade = screenFade;
    // Uncovers the screen by taking the image from opaque to clear. An image that already has some
    // alpha is left alone, so the image has to start clear for this to run.
    if (!fade || fade->color.a > 0) co_return;
    Color colour = fade->color;
    colour.a = 1;
    fade->color = colour;
    while (colour.a > 0) {
        co_await Wait::NextFrame();
        if (!screenFade) co_return;
        // The speed is alpha per second, so 0.5 takes 2 seconds. Max lands the value on exactly 0,
        // which ends the loop; a speed of 0 would keep it running for ever.
        colour.a = Mathf::Max(0.0f, colour.a - speed * Time::deltaTime);
        fade->color = colour;
    }
}

Routine RaceUI::ScreenFadeIn(float speed, bool, std::string scene) {
    // The counterpart of ScreenFadeOut: it covers the screen from clear to opaque and then loads
    // the scene. Without an image the load follows at once.
    Image* fade = screenFade;
    if (fade) {
        Color colour = fade->color;
        colour.a = 0;
        fade->color = colour;
        while (colour.a < 1) {
            co_await Wait::NextFrame();
            // Leaves the loop but not the routine, so the scene is still loaded when the image has
            // gone.
            if (!screenFade) break;
            colour.a = Mathf::Min(1.0f, colour.a + speed * Time::deltaTime);
            fade->color = colour;
        }
        // One more frame, so that the fully covered screen can be drawn before the load begins.
        co_await Wait::NextFrame();
    }
    SceneManager::LoadScene(scene);
}

// --- cut-scene --------------------------------------------------------------------------

void RaceUI::StartCutScene() { StartRoutine(CutScene()); }

// Takes the car, cameras and buttons away, lets the opening shot play for the director's length,
// then gives them back. What is hidden before the wait has to be shown again after it, so a change
// to one half needs its match in the other.
Routine RaceUI::CutScene() {
    cutScenePlaying = true;
    CarPhysics::SetControllerEnabled(PlayerCar(), false);
    Show(MiniMapCamera, false);
    Show(GameCamera, false);
    DeActivateGamePlayButtons();
    Show(CameraTimeline, true);
    Show(StartCutCam, true);
    // Stays 0 without a cut camera or a director, and the wait is then for zero seconds.
    float duration = 0;
    if (GameObject* cut = StartCutCam)
        if (auto* director = cut->GetComponent<PlayableDirector>()) duration = director->duration;
    co_await Wait::Seconds(duration);
    cutScenePlaying = false;
    if (AudioSource* horn = Hooter) horn->Play();
    Show(GameCamera, true);
    Show(MiniMapCamera, true);
    Show(CameraTimeline, false);
    Show(StartCutCam, false);
    Show(BackGroundMusic, true);
    // Music is started from here only when the sound manager is set to begin after the cut-scene.
    if (SoundManager* sound = SoundManager::instance; sound && sound->musicStart == MusicStart::AfterCutScene)
        sound->StartMusic();
    ActivateGamePlayButtons();
    // Unless the AI took the car over while the camera flew (a demo drive): the two would fight for it.
    GameObject* car = PlayerCar();
    // The car is looked up again after the wait instead of being kept from before it, as the
    // selection may have changed.
    auto* ai = car ? car->GetComponent<OpponentControl>() : nullptr;
    if (!ai || !ai->enabled()) CarPhysics::SetControllerEnabled(car, true);
}

void RaceUI::StartCountDown(float time) {
    // The steps come from the race controller's routine, but it is started on this object.
    if (RaceManager* race = RaceManager::instance) StartRoutine(race->Countdown(time));
}

void RaceUI::ActivateGamePlayButtons() {
    for (GameObject* button : GamePlayButtons) Show(button, true);
}

void RaceUI::DeActivateGamePlayButtons() {
    for (GameObject* button : GamePlayButtons) Show(button, false);
}

// --- pause, restart, exit ---------------------------------------------------------------

void RaceUI::PauseResume() {
    // Only passes the button on: pausing is decided by the race controller, while RpauseGame and
    // RresumeGame change the panels, sound and clock.
    if (RaceManager* race = RaceManager::instance) race->PauseRace();
}

void RaceUI::RpauseGame() {
    Show(racePanel, false);
    Show(pausePanel, true);
    // Sound and clock are global, so RresumeGame, Restart and Exit each have to put both back.
    AudioListener::pause = true;
    Time::timeScale = 0;
    // Asked for once the game is held, so that closing the ad hands back a paused game.
    if (MonetizationManager* ads = MonetizationManager::instance) ads->ShowInterstitialMediationPauseBtn();
    // The pause panel was shown above; selecting on an inactive panel would do nothing.
    SelectFirstButton(pausePanel);
}

void RaceUI::RresumeGame() {
    Show(pausePanel, false);
    Show(racePanel, true);
    AudioListener::pause = false;
    Time::timeScale = 1;
}

void RaceUI::Restart() {
    // Released before anything else: timeScale and the listener's pause are static and do not
    // belong to the scene, so a reload alone would not reset them.
    Time::timeScale = 1;
    AudioListener::pause = false;
    // A paused race is taken out of its pause through the controller, so that its state agrees
    // with the running clock before the scene goes.
    if (RaceManager* race = RaceManager::instance; race && race->_raceState == RaceState::Paused) PauseResume();
    const std::string scene = SceneManager::GetActiveScene().name();
    // The fade runs at twice fadeSpeed: 0.5 becomes 1 alpha per second, so the screen is covered
    // in one second. The routine loads the scene itself at its end.
    if (fadeOnExit && screenFade)
        StartRoutine(ScreenFadeIn(fadeSpeed * 2, false, scene));
    else
        SceneManager::LoadScene(scene);
}

void RaceUI::Exit() {
    // Follows the same order as Restart, with an ad request added and the menu as the scene to
    // load.
    Time::timeScale = 1;
    AudioListener::pause = false;
    if (MonetizationManager* ads = MonetizationManager::instance) ads->ShowInterstitialMediationGamePlayToMainMenu();
    if (RaceManager* race = RaceManager::instance; race && race->_raceState == RaceState::Paused) PauseResume();
    if (fadeOnExit && screenFade)
        StartRoutine(ScreenFadeIn(fadeSpeed * 2, false, menuScene));
    else
        SceneManager::LoadScene(menuScene);
}

void RaceUI::WatchReplay() {
    RaceManager* race = RaceManager::instance;
    ReplayManager* replay = ReplayManager::instance;
    if (!race || !replay || replay->TotalFrames <= 0) return;
    // The controller starts the replay first, because UpdateUIPanels reads its state to choose the
    // panel.
    race->AutoStartReplay();
    UpdateUIPanels();
}

void RaceUI::ReplaySpeed(int speed) {
    if (ReplayManager* replay = ReplayManager::instance) replay->AdjustPlaybackSpeed(speed);
}

void RaceUI::ReplayCamera() {
    if (CameraManager* cameras = CameraManager::instance) cameras->SwicthBetweenReplayCameras();
}

void RaceUI::ReplayPause() {
    if (ReplayManager* replay = ReplayManager::instance) replay->PauseReplay();
}

void RaceUI::ExitReplay() {
    if (ReplayManager* replay = ReplayManager::instance) replay->ExitReplay();
}

void RaceUI::SaveReplay() {
    ReplayManager* replay = ReplayManager::instance;
    // An empty recording writes no file and shows no message.
    if (!replay || replay->TotalFrames <= 0) return;
    const std::string track = RaceManager::BestTimeKeySuffix();
    // Named by the track and the moment, so saving again never overwrites an earlier race.
    const std::time_t now = std::time(nullptr);
    // The stamp takes 15 characters and the terminator, well within the buffer.
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    const std::filesystem::path folder = std::filesystem::path(Engine::dataDir()) / "replays";
    // Failure to make the folder is not handled here, since the write below then fails and reports
    // it.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string path = (folder / (track + "-" + stamp + ".plreplay")).string();
    // Without a session the track index is stored as 0; the track's name is passed along
    // separately.
    int trackIndex = GameManager::Instance ? GameManager::Instance->track : 0;
    std::string error = ReplayFile::FromRecording(*replay, trackIndex, track).Write(path);
    // Write returns its error as text, with an empty string for success.
    if (error.empty()) {
        Log::Info("Replay saved to " + path);
        StartRoutine(RaceInfo("Replay saved", 2, Color::white));
    } else {
        Log::Error("The replay was not saved: " + error);
        StartRoutine(RaceInfo("Replay not saved", 2, Color::red));
    }
}

// --- grid, standings, results, rewards --------------------------------------------------

std::string RaceUI::StandingsName(const Statistics& racer, float speedRecord) const {
    RaceManager* race = RaceManager::instance;
    // Only speed-trap races add the recorded speed after the name; the in-race standings and the
    // results both use this.
    if (race && race->_raceType == RaceType::SpeedTrap)
        return racer.racerDetails.racerName + " [" + TextFormat::Float(speedRecord) + " mph]";
    return racer.racerDetails.racerName;
}

void RaceUI::ShowStartingGrid() {
    // Repeated every frame on the grid, so the car is held even if it appears late or something
    // enables it. The flag tells UpdateUIPanels to release it at the start of racing.
    CarPhysics::SetControllerEnabled(PlayerCar(), false);
    gridHeldCar_ = true;
    RankManager* standings = RankManager::instance;
    if (startingGrid.empty() || !standings) return;
    ShowRowsInUse(startingGrid, standings->totalRacers);
    // Bounded by racers and rows alike: 8 racers on 6 rows fill 6. racerRanks must hold at least
    // totalRacers entries, as the index is not checked against its size.
    for (int i = 0; i < standings->totalRacers && i < static_cast<int>(startingGrid.size()); ++i) {
        GameObject* racer = standings->racerRanks[static_cast<size_t>(i)].racer;
        Statistics* stats = racer ? racer->GetComponent<Statistics>() : nullptr;
        // A slot without a racer ends the filling, and the rows after it keep the text they had.
        if (!stats) return;
        RacerInfoUI& row = startingGrid[static_cast<size_t>(i)];
        Write(row.position, std::to_string(stats->rank));
        Write(row.name, stats->racerDetails.racerName);
        Write(row.vehicleName, stats->racerDetails.vehicleName);
    }
}

// Rows past the last racer would show as empty bars. A row's container is the parent of its position text,
// when that parent holds no other row.
void RaceUI::ShowRowsInUse(std::vector<RacerInfoUI>& rows, int racers) {
    std::vector<GameObject*> containers;
    for (const RacerInfoUI& row : rows) {
        Transform* parent = row.position ? row.position->transform()->parent() : nullptr;
        containers.push_back(parent ? parent->gameObject() : nullptr);
    }
    // A parent found more than once holds several rows, so hiding it would take used rows away; it
    // is left alone. With 6 separate rows and 4 racers, rows 0 to 3 are shown and 4 and 5 hidden.
    for (size_t i = 0; i < containers.size(); ++i)
        if (containers[i] && std::count(containers.begin(), containers.end(), containers[i]) == 1)
            Show(containers[i], static_cast<int>(i) < racers);
}

void RaceUI::RefreshInRaceStandings() {
    RankManager* standings = RankManager::instance;
    // Brings back the rows ClearUI hid, up to the number of racers. A lone driver has nobody to be
    // ranked against, so the rows stay hidden.
    if (!standings || standings->totalRacers < 2) return;
    for (int i = 0; i < standings->totalRacers && i < static_cast<int>(racingUI.inRaceStandings.size()); ++i) {
        Text* position = racingUI.inRaceStandings[static_cast<size_t>(i)].position;
        if (position && position->transform()->parent()) Show(position->transform()->parent()->gameObject(), true);
    }
}

void RaceUI::ShowInRaceStandings() {
    RankManager* standings = RankManager::instance;
    std::vector<RacerInfoUI>& rows = racingUI.inRaceStandings;
    // The row index is the rank order, so only names and colours are updated here; the place
    // numbers were written by ClearUI.
    if (rows.empty() || !standings || standings->totalRacers < 2) return;
    for (int i = 0; i < standings->totalRacers && i < static_cast<int>(rows.size()); ++i) {
        const Ranker& ranker = standings->racerRanks[static_cast<size_t>(i)];
        GameObject* racer = ranker.racer;
        Statistics* stats = racer ? racer->GetComponent<Statistics>() : nullptr;
        if (!stats) return;
        RacerInfoUI& row = rows[static_cast<size_t>(i)];
        Write(row.name, StandingsName(*stats, ranker.speedRecord));
        // The player's row is recognised by its Statistics object, not by name, so a rival with
        // the same name is not highlighted.
        const Color& colour = stats == player.get() ? racingUI.playerColor : racingUI.normalColor;
        if (Text* text = row.position) text->color = colour;
        if (Text* text = row.name) text->color = colour;
    }
}

// Called each frame once the race is complete, so a rival still driving changes from "Running..."
// to a time as soon as he finishes. The player's car is held all the while.
void RaceUI::ShowRaceResults() {
    CarPhysics::SetControllerEnabled(PlayerCar(), false);
    RankManager* standings = RankManager::instance;
    if (raceResults.empty() || !standings) return;
    ShowRowsInUse(raceResults, standings->totalRacers);
    for (int i = 0; i < standings->totalRacers && i < static_cast<int>(raceResults.size()); ++i) {
        const Ranker& ranker = standings->racerRanks[static_cast<size_t>(i)];
        GameObject* racer = ranker.racer;
        Statistics* stats = racer ? racer->GetComponent<Statistics>() : nullptr;
        if (!stats) return;
        RacerInfoUI& row = raceResults[static_cast<size_t>(i)];
        Write(row.position, std::to_string(stats->rank));
        Write(row.name, StandingsName(*stats, ranker.speedRecord));
        // A knock-out is tested first and so outranks a finish if both flags are set.
        if (stats->knockedOut)
            Write(row.totalTime, "Knocked Out");
        else if (stats->finishedRace)
            Write(row.totalTime, stats->totalRaceTime);
        else
            Write(row.totalTime, "Running...");
        Write(row.bestLapTime, stats->bestLapTime.empty() ? "--:--:--" : stats->bestLapTime);
        Write(row.vehicleName, stats->racerDetails.vehicleName);
    }
    if (Statistics* p = player; p && racingUI.FinishScreenPos) {
        const std::string suffix = PlaceSuffix(p->rank);
        // Rank 2 becomes "2nd"; rank 7 has no suffix and leaves the text as it was.
        if (!suffix.empty()) Write(racingUI.FinishScreenPos, std::to_string(p->rank) + suffix);
    }
}

void RaceUI::ShowDriftResults() {
    DriftPointController* scorer = driftpointcontroller;
    Statistics* p = player;
    // The scorer is optional in FindPlayer, so a player without one gets no drift results.
    if (!scorer || !p) return;
    DriftResults& results = driftResults;
    Write(results.totalPoints, "Total Points : " + TextFormat::N0(scorer->totalDriftPoints));
    Write(results.driftRaceTime, "Time : " + p->totalRaceTime);
    Write(results.bestDrift, "Best Drift : " + TextFormat::N0(scorer->bestDrift) + " pts");
    Write(results.longestDrift, "Longest Drift : " + TextFormat::Fixed(scorer->longestDrift, 2) + " s");
    if (Image* medal = results.gold) Show(medal->gameObject(), p->rank == 1);
    if (Image* medal = results.silver) Show(medal->gameObject(), p->rank == 2);
    // Bronze is shown for every rank beyond second, not just the third.
    if (Image* medal = results.bronze) Show(medal->gameObject(), p->rank > 2);
}

void RaceUI::SetRewardText(std::string currency, std::string vehicleUnlock, std::string trackUnlock) {
    // An empty argument leaves its line untouched, so rewards can be announced in separate calls
    // without wiping each other.
    if (!currency.empty()) Write(rewardTexts.rewardCurrency, currency);
    if (!vehicleUnlock.empty()) Write(rewardTexts.rewardVehicle, "You Unlocked : " + vehicleUnlock);
    if (!trackUnlock.empty()) Write(rewardTexts.rewardTrack, "You Unlocked : " + trackUnlock);
}

void RaceUI::FinalNextButton() {
    // The session's flag is set before the menu scene is loaded. No fade is used here, unlike
    // Exit.
    if (GameManager* session = GameManager::Instance) session->LvlCompleteCheckNext = true;
    SceneManager::LoadScene(menuScene);
}

// --- gauges -----------------------------------------------------------------------------

namespace {

// A template lets one body serve cars and motorbikes. A controller type needs currentSpeed,
// currentGear, nitroCapacity, _speedUnit and a nested SpeedUnit with KPH; any other unit is
// labelled MPH.
template <class Controller>
void ReadController(const Controller& controller, VehicleUI& gauges, float& speedShown) {
    const std::string speed = TextFormat::Float(controller.currentSpeed) +
                              (controller._speedUnit == Controller::SpeedUnit::KPH ? "KPH" : "MPH");
    const std::string gear = std::to_string(controller.currentGear);
    if (Text* text = gauges.currentSpeed; text && text->text != speed) text->text = speed;
    if (Text* text = gauges.currentGear; text && text->text != gear) text->text = gear;
    // The capacity goes straight in as the bar's fill amount, without scaling.
    if (Image* bar = gauges.nitroBar) bar->SetFillAmount(controller.nitroCapacity);
    if (TextMesh* text = gauges.speedText3D) text->text = speed;
    if (TextMesh* text = gauges.gearText3D) text->text = gear;
    // The bare number is handed back for the needle, in the same unit as the text.
    speedShown = controller.currentSpeed;
}

}  // namespace

void RaceUI::UpdateGauges() {
    Statistics* p = player;
    if (!p) return;
    VehicleUI& gauges = vehicleUI;
    // Stays 0 when the player has neither controller, so the needle then rests at its angle for
    // zero speed.
    float speed = 0;
    if (auto* car = p->GetComponent<Car_Controller>()) ReadController(*car, gauges, speed);
    if (auto* bike = p->GetComponent<Motorbike_Controller>()) ReadController(*bike, gauges, speed);
    gauges.needleRotation = gauges.NeedleAngle(speed);
    if (RectTransform* needle = gauges.needle) {
        Vector3 euler = needle->transform()->localEulerAngles();
        // Only z is replaced, with the sign turned: a needle rotation of 90 is set as -90. The
        // tilt on x and y is kept.
        needle->transform()->SetLocalEulerAngles({euler.x, euler.y, -gauges.needleRotation});
    }
    // The dashboard's 3D read-outs may come with the car after the HUD started.
    if (readoutsSearchedFor_.get() != p) {
        // Remembered so that the search by name runs once for each player object instead of every
        // frame. Read-outs that appear after that search are not picked up for the same player.
        readoutsSearchedFor_ = p;
        // A read-out that is already assigned is kept; the search by name fills just the missing
        // ones.
        if (!gauges.speedText3D)
            if (GameObject* found = GameObject::Find("3DSpeedText"))
                gauges.speedText3D = found->GetComponent<TextMesh>();
        if (!gauges.gearText3D)
            if (GameObject* found = GameObject::Find("3DGearText")) gauges.gearText3D = found->GetComponent<TextMesh>();
    }
}
