#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Car_Controller;
class Motorbike_Controller;
class PlayerCamera;

enum class InputTypes { Desktop = 0, Mobile = 1, Automatic = 2 };
enum class InputController { Keyboard = 0, XboxController = 1 };
enum class MobileSteerType { TiltToSteer = 0, TouchSteer = 1 };

// The player's hands on the racer: keyboard, gamepad, on-screen buttons or
// tilt become the vehicle controller's inputs every frame. Also asks for
// respawns, pauses the race and drives the chase camera's look and orbit.
class PlayerControl : public Behaviour {
    PITLANE_OBJECT(PlayerControl, Behaviour)
public:
    InputTypes inputType = InputTypes::Automatic;
    Ref<Car_Controller> car_controller;
    Ref<Motorbike_Controller> bike_controller;
    InputController inputController = InputController::Keyboard;
    bool autoDetect = true;
    MobileSteerType mobileSteerType = MobileSteerType::TiltToSteer;
    bool autoAcceleration = false;
    Ref<PlayerCamera> playerCam;

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;

    void Respawn();
    void SendInputs(float accel, float brake, float steer, float handbrake, bool nitro);
    bool DetectControllerInput() const;

private:
    void KeyboardReading();
    void GamepadReading();
    void MobileReading();
    void CycleCamera();
    void PauseRace();
};
