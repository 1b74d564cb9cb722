#pragma once

#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class AudioListener;
class Camera;

// Keeps the race cameras, enables exactly one of them and carries the scene's only audio listener along
// with it, so the player hears the race from where they look at it. Virtual so a test can listen.
class CameraManager : public Behaviour {
    PITLANE_OBJECT(CameraManager, Behaviour)
public:
    static inline Ref<CameraManager> instance;

    std::vector<Ref<Camera>> cameraList;
    Ref<AudioListener> audioListener;
    Ref<Camera> startingGridCamera;
    Ref<Camera> playerCamera;
    Ref<Camera> cinematicCamera;
    Ref<Camera> minimapCamera;

    void Awake() override;
    void Start() override;
    void Update() override;

    virtual void ActivatePlayerCamera();
    virtual void ActivateStartingGridCamera();
    virtual void ActivateCinematicCamera();
    // The replay screen's camera button: cinematic, chase, each spot on the player's vehicle, cinematic.
    void SwicthBetweenReplayCameras();
    void SetAudioListerParent(Transform* parent);

private:
    void Activate(Camera* chosen);
};
