#include "app/GameTypes.h"

#include "content/DemoMover.h"
#include "content/RiderFigure.h"
#include "content/SoundSynth.h"
#include "content/TerrainPatch.h"
#include "content/TrackObject.h"
#include "ads/MonetizationManager.h"
#include "platform/carphysics/CarPhysics.h"
#include "content/VehicleBody.h"
#include "platform/reflect/TypeBuilder.h"
#include "presentation/audio/SoundManager.h"
#include "presentation/cameras/CameraManager.h"
#include "presentation/cameras/ChildCameraPosition.h"
#include "presentation/cameras/CinematicCamera.h"
#include "presentation/cameras/MinimapFollowTarget.h"
#include "presentation/cameras/OrbitAroundCamera.h"
#include "presentation/cameras/PlayerCamera.h"
#include "presentation/effects/IKRacer.h"
#include "presentation/effects/Reflection.h"
#include "presentation/hud/RaceUI.h"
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
#include "race/WaypointCircuit.h"
#include "replay/GhostVehicle.h"
#include "replay/ReplayManager.h"
#include "levels/PoseManager.h"
#include "levels/PostionCheck.h"
#include "levels/StartPositionCheck.h"
#include "levels/PostionCheckStart.h"
#include "levels/CarActive.h"
#include "levels/ReSpawnCar.h"
#include "levels/changeFocus.h"
#include "levels/PlayerPassSound.h"
#include "levels/rotate.h"
#include "levels/TimeHandler.h"
#include "levels/UIManager.h"
#include "levels/checkpoint.h"
#include "levels/finalposition.h"
#include "levels/LapCheck.h"
#include "levels/LevelDriver.h"
#include "levels/LevelSelect.h"
#include "levels/LevelSettings.h"
#include "levels/LevelStarter.h"
#include "shell/GameData.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"
#include "shell/PersistentDataManager.h"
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

// Every game component type registers here, so that scenes, prefabs and
// button bindings can name it.
void RegisterGameTypes() {
    // Scene files name the synthesised sounds as "synth/<name>".
    SoundSynth::RegisterClips();
    RegisterType<DemoMover>();
    RegisterType<TerrainPatch>();
    RegisterType<TrackObject>();
    RegisterType<GameManager>();
    RegisterType<GamePlayHandler>();
    RegisterType<GameData>();
    RegisterType<PersistentDataManager>();
    RegisterType<RaceManager>();
    RegisterType<RankManager>();
    RegisterType<Statistics>();
    RegisterType<ProgressTracker>();
    RegisterType<WaypointCircuit>();
    RegisterType<DataLoader>();
    RegisterType<Checkpoint>();
    RegisterType<CheckpointContainer>();
    RegisterType<Brakezone>();
    RegisterType<SpawnpointContainer>();
    RegisterType<DriftPointController>();
    RegisterType<RaceUI>();
    RegisterType<MonetizationManager>();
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
    RegisterType<OpponentControl>();
    RegisterType<PlayerControl>();
    RegisterType<InputManager>();
    RegisterType<MobileControlManager>();
    RegisterType<UIButton>();
    RegisterType<PlayerCamera>();
    RegisterType<ChildCameraPosition>();
    RegisterType<CinematicCamera>();
    RegisterType<OrbitAroundCamera>();
    RegisterType<MinimapFollowTarget>();
    RegisterType<Car_Controller>();
    RegisterType<Motorbike_Controller>();
    RegisterType<Wheels>();
    RegisterType<SurfaceManager>();
    RegisterType<Skidmark>();
    RegisterType<PoseManager>();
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
    RegisterType<checkpoint>();
    RegisterType<finalposition>();
    RegisterType<LapCheck>();
    RegisterType<LevelDriver>();
    RegisterType<LevelSelect>();
    RegisterType<LevelSettings>();
    RegisterType<LevelStarter>();
}
