/*
 * Switches between the starting-grid, player and cinematic cameras and moves one audio listener to
 * whichever is on. Awake builds the listener and the camera list, and the Activate methods then go
 * through one private routine that enables the chosen camera and disables the others in the list.
 * The minimap camera stays out of that list and follows the race state in Update. Cycling replay
 * views also runs through PlayerCamera, which calls back here to return to the cinematic camera.
 */
#include "presentation/cameras/CameraManager.h"

#include <algorithm>

#include "platform/audio/AudioListener.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "presentation/cameras/PlayerCamera.h"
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
    // Removes the listeners that cameras or other objects brought along, leaving only the one just
    // created.
    for (AudioListener* other : Object::FindObjectsOfType<AudioListener>(true))
        if (other != listener) Object::Destroy(other);
    audioListener = listener;

    for (Camera* camera : {startingGridCamera.get(), playerCamera.get(), cinematicCamera.get()}) {
        if (!camera) continue;
        // The list may already hold cameras, so each is added only if it is not there yet.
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
    // Written every frame, so enabling the minimap camera elsewhere lasts only until the next
    // Update.
    if (minimapCamera && race) minimapCamera->SetEnabled(race->_raceState == RaceState::Racing);
}

// A null choice leaves the current camera on. The chosen camera has to be in cameraList, since the
// loop disables every other entry and enables only a match.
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

// From the cinematic camera this goes to the player camera. After that each press advances its
// index: with two spots it shows 0, then 1, and at 2 CycleCameraPositions resets to chase and,
// while a replay is playing, activates the cinematic camera again.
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
    // Clearing the local offset and rotation puts the ears exactly at the camera, facing the same
    // way.
    ears->SetLocalPosition(Vector3::zero);
    ears->SetLocalRotation(Quaternion::identity);
}
