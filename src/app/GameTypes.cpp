/*
 * Makes the game known to the platform: it declares the settings a run may be given and registers
 * the component types. Scenes, prefabs and button bindings refer to components by name, so
 * RegisterGameTypes has to run before the first of them is loaded. Settings come first, then the
 * synthesised sound clips, then the types. The declarations carry only kind, range, choices and
 * help text; the values are read elsewhere, for example by MonetizationManager for the ad address.
 */
#include "app/GameTypes.h"

#include "ads/AdmobMonetization.h"
#include "ads/AppLovinMonetization.h"
#include "ads/BigBannerAd.h"
#include "ads/MonetizationManager.h"
#include "ads/UnityMonetization.h"
#include "content/DemoMover.h"
#include "content/RiderFigure.h"
#include "content/SoundSynth.h"
#include "content/TerrainPatch.h"
#include "content/TrackObject.h"
#include "content/VehicleBody.h"
#include "levels/CarActive.h"
#include "levels/LapCheck.h"
#include "levels/LevelCourse.h"
#include "levels/LevelDriver.h"
#include "levels/LevelSelect.h"
#include "levels/LevelSettings.h"
#include "levels/LevelStarter.h"
#include "levels/PlayerPassSound.h"
#include "levels/PoseLabel.h"
#include "levels/PoseManager.h"
#include "levels/PostionCheck.h"
#include "levels/PostionCheckStart.h"
#include "levels/ReSpawnCar.h"
#include "levels/StartPositionCheck.h"
#include "levels/TimeHandler.h"
#include "levels/UIManager.h"
#include "levels/changeFocus.h"
#include "levels/checkpoint.h"
#include "levels/finalposition.h"
#include "levels/rotate.h"
#include "platform/adnetworks/AdNetwork.h"
#include "platform/carphysics/CarPhysics.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/system/Settings.h"
#include "presentation/audio/SoundManager.h"
#include "presentation/cameras/CameraManager.h"
#include "presentation/cameras/ChildCameraPosition.h"
#include "presentation/cameras/CinematicCamera.h"
#include "presentation/cameras/GridFlyover.h"
#include "presentation/cameras/MinimapFollowTarget.h"
#include "presentation/cameras/OrbitAroundCamera.h"
#include "presentation/cameras/PlayerCamera.h"
#include "presentation/effects/IKRacer.h"
#include "presentation/effects/Reflection.h"
#include "presentation/hud/RaceUI.h"
#include "presentation/hud/SteeringWheel.h"
#include "presentation/hud/TouchControls.h"
#include "presentation/markers/RacerName.h"
#include "presentation/markers/RacerPointer.h"
#include "presentation/markers/TextAlpha.h"
#include "presentation/markers/WaypointArrow.h"
#include "race/Brakezone.h"
#include "race/Checkpoint.h"
#include "race/CheckpointContainer.h"
#include "race/DataLoader.h"
#include "race/DriftPointController.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/SpawnpointContainer.h"
#include "race/Statistics.h"
#include "race/TimeTrialConfig.h"
#include "race/WaypointCircuit.h"
#include "replay/GhostVehicle.h"
#include "replay/ReplayManager.h"
#include "replay/ReplayViewer.h"
#include "shell/DisplayOptions.h"
#include "shell/GameData.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"
#include "shell/GarageCarModel.h"
#include "shell/LoadingHandler.h"
#include "shell/MainMenueHandler.h"
#include "shell/PersistentDataManager.h"
#include "shell/StartLoadingHandler.h"
#include "shell/TrackOutline.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/InputManager.h"
#include "vehicles/MobileControlManager.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/OpponentControl.h"
#include "vehicles/PlayerControl.h"
#include "vehicles/Skidmark.h"
#include "vehicles/SurfaceManager.h"
#include "vehicles/UIButton.h"
#include "vehicles/Wheels.h"

namespace {

// The free race's settings, which the session reads when it wakes (GameManager::ApplySessionSettings).
void DeclareGameSettings() {
    // Builds a declaration for an optional whole number from low to high, with the scene's own
    // choice applying when it is unset. Each call returns a fresh object, so the callers below can
    // change its kind, choices or unset text without affecting the others.
    auto race = [](std::string key, std::string placeholder, double low, double high, std::string help) {
        SettingDecl decl;
        decl.key = std::move(key);
        decl.kind = SettingDecl::Kind::Int;
        decl.low = low;
        decl.high = high;
        decl.nullable = true;
        decl.whenUnset = "the scene's choice stays";
        decl.placeholder = std::move(placeholder);
        decl.help = std::move(help);
        return decl;
    };
    // The race scene holds tracks 0 to 4 (GamePlayHandler.Tracks).
    Settings::Declare(race("raceTrack", "N", 0, 4, "track of the free race (GamePlay2)"));
    // The upper limit leaves one place on the grid for the player: with kMaxRacers cars at most, K
    // can be kMaxRacers - 1. K = 5 gives six cars, and at least one opponent is required.
    Settings::Declare(
        race("raceOpponents", "K", 1, RaceManager::kMaxRacers - 1, "K AI cars, so K + 1 cars on the grid"));
    Settings::Declare(race("raceLaps", "L", 1, 1000, "laps of the race"));
    // Starts as a whole number and is turned into a choice just below, so the range 0, 0 passed
    // here has no meaning of its own. It stays optional, and the scene's difficulty applies when
    // nothing is given.
    SettingDecl difficulty = race("raceDifficulty", "D", 0, 0, "difficulty of the AI cars");
    difficulty.kind = SettingDecl::Kind::Choice;
    difficulty.choices = {"easy", "medium", "hard"};
    Settings::Declare(difficulty);
    SettingDecl type = race("raceType", "T", 0, 0, "race type of the free race");
    type.kind = SettingDecl::Kind::Choice;
    type.choices = {"Circuit", "LapKnockout", "TimeTrial", "SpeedTrap", "Checkpoints", "Elimination", "Drift"};
    // A race type has to be given by its name; its place in the list above is not accepted as a
    // value.
    type.byIndex = false;
    Settings::Declare(type);
    SettingDecl grid = race("raceStartingGrid", "B", 0, 0, "show the starting-grid screen before the countdown");
    grid.kind = SettingDecl::Kind::Bool;
    // Replaces the helper's text, because leaving this one unset has a definite result and does
    // not fall back to the scene.
    grid.whenUnset = "the race goes straight to its countdown";
    Settings::Declare(grid);
    // The replay screen's speeds; frames of the recording per physics step.
    SettingDecl replaySpeed =
        race("replaySpeed", "S", 0, 4, "speed of a replay opened with --replay: 2 or 4 times faster, 0 paused");
    // Unset and 0 differ: unset plays at normal speed, while 0 is a paused replay. That is why the
    // setting remains nullable instead of defaulting to 0.
    replaySpeed.whenUnset = "the replay plays at normal speed";
    Settings::Declare(replaySpeed);

    // Starting the level scene directly on a level (GamePlay), and letting the race AI take the car.
    Settings::Declare(race("levelMode", "M", 0, 2, "level mode of the level scene"));
    // Counted from 0, so the tenth level of a mode is 9. The mode is counted the same way, with 2
    // as its last value.
    Settings::Declare(race("levelNumber", "N", 0, 9, "level of that mode"));
    // Built directly and not through the helper, so it does not take on the optional-number
    // defaults or the text about the scene's choice.
    SettingDecl autopilot;
    autopilot.key = "levelAutopilot";
    autopilot.kind = SettingDecl::Kind::Bool;
    autopilot.help = "the race AI drives the player's car in the level scene (demos, screenshots)";
    Settings::Declare(autopilot);

    // The menus' own settings.
    SettingDecl loading;
    // A Number and not an Int, so fractions of a second can be given, such as 0.5 while
    // developing.
    loading.key = "loadingSeconds";
    loading.kind = SettingDecl::Kind::Number;
    loading.placeholder = "S";
    loading.help = "length of the start-up and loading screens (9; shorter for development)";
    Settings::Declare(loading);
    // The three links differ only in their key, so they share one declaration. A further menu link
    // needs its key added to this list, as well as code that reads it.
    for (const char* link : {"privacyPolicyUrl", "moreGamesUrl", "rateUsUrl"}) {
        SettingDecl url;
        url.key = link;
        url.placeholder = "URL";
        url.help = "an outside link of the menu (http or https only)";
        Settings::Declare(url);
    }
    // Read by MonetizationManager::DownloadConfiguration. With an empty address no request is
    // made, and an empty configuration is applied to the profile, which clears its networks and
    // turns its ad switches off.
    SettingDecl adConfig;
    adConfig.key = "adConfigUrl";
    adConfig.placeholder = "URL";
    adConfig.help = "where the ad configuration is fetched at start-up (empty: no ads, no network work)";
    Settings::Declare(adConfig);
    // The ad networks declare their own settings, so these are added next to the game's and not
    // listed here.
    AdNetwork::DeclareSettings();
}

}  // namespace

// Every game component type registers here, so that scenes, prefabs and
// button bindings can name it; the game's settings are declared here too.
void RegisterGameTypes() {
    // Settings are declared before anything is registered, and so before a scene can wake a
    // component that reads them.
    DeclareGameSettings();
    // Scene files name the synthesised sounds as "synth/<name>".
    SoundSynth::RegisterClips();
    // From here on, each component type a scene may name needs its line. A new component must be
    // added here as well as defined in its own file.
    RegisterType<DemoMover>();
    RegisterType<TerrainPatch>();
    RegisterType<TrackObject>();
    RegisterType<GameManager>();
    RegisterType<GamePlayHandler>();
    RegisterType<GameData>();
    RegisterType<PersistentDataManager>();
    RegisterType<StartLoadingHandler>();
    RegisterType<LoadingHandler>();
    RegisterType<MainMenueHandler>();
    RegisterType<GarageCarModel>();
    RegisterType<TrackOutline>();
    RegisterType<DisplayOptions>();
    RegisterType<RaceManager>();
    RegisterType<RankManager>();
    RegisterType<Statistics>();
    RegisterType<ProgressTracker>();
    RegisterType<WaypointCircuit>();
    RegisterType<DataLoader>();
    // Not the same type as the lower-case checkpoint registered further down. The names differ
    // only in case, so scene data has to use the exact spelling to get the right one.
    RegisterType<Checkpoint>();
    RegisterType<CheckpointContainer>();
    RegisterType<Brakezone>();
    RegisterType<SpawnpointContainer>();
    RegisterType<DriftPointController>();
    RegisterType<TimeTrialConfig>();
    RegisterType<RaceUI>();
    // MonetizationManager adds the network components itself in Start; they are registered below
    // all the same, so they can also be reached by name.
    RegisterType<MonetizationManager>();
    RegisterType<SteeringWheel>();
    RegisterType<AdmobMonetization>();
    RegisterType<BigBannerAd>();
    RegisterType<AppLovinMonetization>();
    RegisterType<UnityMonetization>();
    RegisterType<TouchControls>();
    // The player's own input is what the car-physics package switches on a car.
    CarPhysics::RegisterControllerType("PlayerControl");
    RegisterType<RacerName>();
    RegisterType<IKRacer>();
    RegisterType<Reflection>();
    RegisterType<RiderFigure>();
    RegisterType<VehicleBody>();
    RegisterType<RacerPointer>();
    RegisterType<WaypointArrow>();
    RegisterType<TextAlpha>();
    RegisterType<CameraManager>();
    RegisterType<SoundManager>();
    RegisterType<ReplayManager>();
    RegisterType<GhostVehicle>();
    RegisterType<ReplayViewer>();
    RegisterType<OpponentControl>();
    // Its name must stay equal to the "PlayerControl" string given to CarPhysics above, since the
    // car-physics package knows the type only by that text.
    RegisterType<PlayerControl>();
    RegisterType<InputManager>();
    RegisterType<MobileControlManager>();
    RegisterType<UIButton>();
    RegisterType<PlayerCamera>();
    RegisterType<ChildCameraPosition>();
    RegisterType<CinematicCamera>();
    RegisterType<GridFlyover>();
    RegisterType<OrbitAroundCamera>();
    RegisterType<MinimapFollowTarget>();
    RegisterType<Car_Controller>();
    RegisterType<Motorbike_Controller>();
    RegisterType<Wheels>();
    RegisterType<SurfaceManager>();
    RegisterType<Skidmark>();
    RegisterType<PoseManager>();
    RegisterType<PoseLabel>();
    // The spelling, here and in PostionCheckStart, is the type's registered name. Correcting it
    // would mean changing the class and the scene data together.
    RegisterType<PostionCheck>();
    RegisterType<StartPositionCheck>();
    RegisterType<PostionCheckStart>();
    RegisterType<CarActive>();
    RegisterType<ReSpawnCar>();
    RegisterType<changeFocus>();
    RegisterType<PlayerPassSound>();
    RegisterType<rotate>();
    RegisterType<TimeHandler>();
    RegisterType<UIManager>();
    // The level scenes' own type from levels/checkpoint.h, separate from the race's Checkpoint.
    RegisterType<checkpoint>();
    RegisterType<finalposition>();
    RegisterType<LapCheck>();
    RegisterType<LevelDriver>();
    RegisterType<LevelCourse>();
    RegisterType<LevelSelect>();
    RegisterType<LevelSettings>();
    RegisterType<LevelStarter>();
}
