#include "presentation/cameras/GridFlyover.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/system/Settings.h"
#include "platform/timeline/PlayableDirector.h"
#include "presentation/audio/SoundManager.h"
#include "presentation/cameras/CameraManager.h"
#include "presentation/cameras/PlayerCamera.h"
#include "presentation/hud/RaceUI.h"
#include "race/RaceManager.h"

PITLANE_DEFINE_TYPE(GridFlyover)

void GridFlyover::Reflect(TypeBuilder<GridFlyover>& type) {
    type.Field("cutSceneCamera", &GridFlyover::cutSceneCamera)
        .Field("playCutScene", &GridFlyover::playCutScene)
        .Field("showStartingGrid", &GridFlyover::showStartingGrid)
        .Field("gridCountdownDelay", &GridFlyover::gridCountdownDelay)
        // After the gameplay controller switches the track on and before its race spawns the field.
        .ExecutionOrder(-55);
}

namespace {

TransformKey Key(float time, const Vector3& position, const Vector3& lookAt) {
    TransformKey key;
    key.time = time;
    key.position = position;
    Vector3 view = lookAt - position;
    key.rotation = view.sqrMagnitude() > 1e-6f ? Quaternion::LookRotation(view).eulerAngles() : Vector3::zero;
    return key;
}

}  // namespace

std::vector<TransformKey> GridFlyover::FlightKeys(const Grid& grid, const Chase& chase, float duration) {
    Vector3 forward(grid.forward.x, 0, grid.forward.z);
    forward = forward.sqrMagnitude() > 1e-6f ? forward.normalized() : Vector3::forward;
    const Vector3 right(forward.z, 0, -forward.x);
    const Vector3 up = Vector3::up;
    const Vector3 middle = (grid.front + grid.back) * 0.5f;
    Vector3 carForward = grid.playerRotation * Vector3::forward;
    carForward.y = 0;
    carForward = carForward.sqrMagnitude() > 1e-6f ? carForward.normalized() : forward;

    std::vector<TransformKey> keys;
    // High and ahead, the whole field in view; then low past the front row, along the side to the back,
    // and onto the chase camera's own spot so the hand-over does not jump.
    keys.push_back(Key(0, grid.front + forward * 16 + right * 7 + up * 7, middle));
    keys.push_back(Key(duration * 0.4f, grid.front + forward * 3 + right * 4.5f + up * 1.6f, grid.front - forward * 4));
    keys.push_back(Key(duration * 0.75f, grid.back + right * 4.5f + up * 2 - forward, grid.player));
    keys.push_back(Key(duration, grid.player - carForward * chase.distance + up * chase.height,
                       grid.player + up * chase.lookAtHeight));
    return keys;
}

void GridFlyover::Start() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    if (Settings::GetBool("raceStartingGrid", false)) showStartingGrid = true;
    if (showStartingGrid) race->showStartingGrid = true;
}

void GridFlyover::BeginCutScene() {
    begun_ = true;
    // Without a picture there is nothing to watch: the race and its music start as they always did.
    if (!RenderSystem::enabled) return;
    if (!PlayCutScene())
        if (SoundManager* sound = SoundManager::instance; sound && sound->musicStart == MusicStart::AfterCutScene)
            sound->StartMusic();
}

bool GridFlyover::PlayCutScene() {
    RaceManager* race = RaceManager::instance;
    RaceUI* ui = RaceUI::instance;
    GameObject* shot = cutSceneCamera;
    // A time trial has no countdown to lead into: its car rolls to the start line at once.
    if (!playCutScene || !race || !ui || !shot || !race->playerCar || race->raceStarted ||
        race->_raceType == RaceType::TimeTrial)
        return false;
    auto* director = shot->GetComponent<PlayableDirector>();
    // The slots the field fills: a track's grid may hold more than race has cars.
    const int filled = std::min(race->totalRacers, static_cast<int>(race->spawnpoints.size()));
    if (!director || filled < 1 || !race->spawnpoints[0] || !race->spawnpoints[static_cast<size_t>(filled - 1)])
        return false;
    Transform* pole = race->spawnpoints[0];
    Grid layout{pole->position(), race->spawnpoints[static_cast<size_t>(filled - 1)]->position(), pole->forward(),
                race->playerCar->transform()->position(), race->playerCar->transform()->rotation()};
    Chase chase;
    CameraManager* cameras = CameraManager::instance;
    if (cameras && cameras->playerCamera)
        if (auto* follow = cameras->playerCamera->GetComponent<PlayerCamera>())
            chase = {follow->distance, follow->height, follow->lookAtHeight};

    // The shot lasts as long as the race waits before counting down.
    const float duration = race->showStartingGrid ? 3.0f : race->countdownDelay;
    if (duration <= 0) return false;
    TransformTrack flight;
    flight.target = shot->transform();
    flight.keys = FlightKeys(layout, chase, duration);
    director->transformTracks = {flight};
    director->duration = duration;
    director->playOnAwake = true;
    director->wrapMode = DirectorWrapMode::None;

    if (!ui->StartCutCam) ui->StartCutCam = shot;
    if (cameras) {
        if (!ui->GameCamera && cameras->playerCamera) ui->GameCamera = cameras->playerCamera->gameObject();
        if (!ui->MiniMapCamera && cameras->minimapCamera) ui->MiniMapCamera = cameras->minimapCamera->gameObject();
    }
    if (!ui->Hooter)
        if (auto* horn = GetComponent<AudioSource>()) ui->Hooter = horn;
    ui->StartCutScene();
    return true;
}

void GridFlyover::Update() {
    if (!begun_) BeginCutScene();
    RaceManager* race = RaceManager::instance;
    RaceUI* ui = RaceUI::instance;
    if (!race || !ui || !race->showStartingGrid || race->_raceState != RaceState::StartingGrid || ui->cutScenePlaying ||
        race->raceStarted)
        return;
    bool confirm = Input::GetButtonDown("Submit") || Input::GetKeyDown(KeyCode::Space) || Input::GetMouseButtonDown(0);
    for (const Touch& touch : Input::touches()) confirm = confirm || touch.phase == TouchPhase::Began;
    if (confirm) ui->StartCountDown(gridCountdownDelay);
}
