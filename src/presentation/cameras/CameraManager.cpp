#include "presentation/cameras/CameraManager.h"

#include <algorithm>

#include "platform/audio/AudioListener.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "presentation/cameras/PlayerCamera.h"
#include "presentation/hud/RaceUI.h"
#include "race/RaceManager.h"

PITLANE_DEFINE_TYPE(CameraManager)

void CameraManager::Reflect(TypeBuilder<CameraManager>& type) {
    type.Field("startingGridCamera", &CameraManager::startingGridCamera)
        .Field("playerCamera", &CameraManager::playerCamera)
        .Field("cinematicCamera", &CameraManager::cinematicCamera)
        .Field("minimapCamera", &CameraManager::minimapCamera)
        .Method("ActivatePlayerCamera", &CameraManager::ActivatePlayerCamera)
        .Method("ActivateStartingGridCamera", &CameraManager::ActivateStartingGridCamera)
        .Method("ActivateCinematicCamera", &CameraManager::ActivateCinematicCamera)
        .Method("SwicthBetweenReplayCameras", &CameraManager::SwicthBetweenReplayCameras);
}

void CameraManager::Awake() {
    instance = this;

    GameObject* ears = GameObject::Create("AudioListener");
    auto* listener = ears->AddComponent<AudioListener>();
    for (AudioListener* other : Object::FindObjectsOfType<AudioListener>(true))
        if (other != listener) Object::Destroy(other);
    audioListener = listener;

    for (Camera* camera : {startingGridCamera.get(), playerCamera.get(), cinematicCamera.get()}) {
        if (!camera) continue;
        bool listed = std::any_of(cameraList.begin(), cameraList.end(),
                                  [camera](const Ref<Camera>& entry) { return entry.get() == camera; });
        if (!listed) cameraList.push_back(camera);
    }
}

void CameraManager::Start() {
    // Until a race event switches cameras the player hears the race from the camera that is on.
    if (!audioListener || audioListener->transform()->parent()) return;
    for (const Ref<Camera>& camera : cameraList)
        if (camera && camera->enabled()) {
            SetAudioListerParent(camera->transform());
            return;
        }
}

void CameraManager::Update() {
    RaceManager* race = RaceManager::instance;
    if (minimapCamera && race) minimapCamera->SetEnabled(race->_raceState == RaceState::Racing);
    if (RenderSystem::enabled) FollowRace();
}

CameraManager::Shot CameraManager::WantedShot() {
    RaceManager* race = RaceManager::instance;
    if (!race) return Shot::Scene;
    if (RaceUI* ui = RaceUI::instance; ui && ui->cutScenePlaying) return Shot::CutScene;
    if (race->raceCompleted) return Shot::Finish;
    if (race->showStartingGrid && race->_raceState == RaceState::StartingGrid) return Shot::Grid;
    return Shot::Race;
}

void CameraManager::FollowRace() {
    Shot wanted = WantedShot();
    if (wanted == shot_) return;
    Shot was = shot_;
    shot_ = wanted;
    switch (wanted) {
        case Shot::CutScene:
            // The race cameras are off while it flies; the player hears the grid from the flying camera.
            if (RaceUI* ui = RaceUI::instance; ui && ui->StartCutCam)
                SetAudioListerParent(ui->StartCutCam->transform());
            break;
        case Shot::Grid:
            ActivateStartingGridCamera();
            break;
        case Shot::Race:
            if (was != Shot::Scene) ActivatePlayerCamera();
            break;
        case Shot::Finish:
            // The player's run is over: watch the car from the trackside while the results come in. Not
            // the replay's switch, which the replay asks for itself.
            Activate(cinematicCamera);
            break;
        case Shot::Scene:
            break;
    }
}

void CameraManager::Activate(Camera* chosen) {
    if (!chosen) return;
    for (const Ref<Camera>& camera : cameraList) {
        if (!camera) continue;
        if (camera.get() == chosen) {
            camera->SetEnabled(true);
            SetAudioListerParent(camera->transform());
        } else {
            camera->SetEnabled(false);
        }
    }
}

void CameraManager::ActivatePlayerCamera() { Activate(playerCamera); }
void CameraManager::ActivateStartingGridCamera() { Activate(startingGridCamera); }
void CameraManager::ActivateCinematicCamera() { Activate(cinematicCamera); }

void CameraManager::SwicthBetweenReplayCameras() {
    if (cinematicCamera && cinematicCamera->enabled()) {
        ActivatePlayerCamera();
        return;
    }
    if (playerCamera && playerCamera->enabled())
        if (auto* chase = playerCamera->GetComponent<PlayerCamera>()) {
            ++chase->index;
            chase->CycleCameraPositions();
        }
}

void CameraManager::SetAudioListerParent(Transform* parent) {
    if (!audioListener || !parent) return;
    Transform* ears = audioListener->transform();
    ears->SetParent(parent, false);
    ears->SetLocalPosition(Vector3::zero);
    ears->SetLocalRotation(Quaternion::identity);
}
