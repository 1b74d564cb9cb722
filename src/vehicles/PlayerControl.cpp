/*
 * Turns the player's devices into one set of drive values each frame and hands them to the vehicle
 * controllers found on the same object. Awake looks up those controllers, Start the camera and the
 * saved throttle setting; Update then picks one reading method by inputType, and each of these
 * ends its driving part in SendInputs. FixedUpdate runs beside this and only swaps the desktop
 * device between keyboard and gamepad. An InputManager must exist by the time Start runs, or the
 * component disables itself.
 */
#include "vehicles/PlayerControl.h"

#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/input/Input.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/storage/PlayerPrefs.h"
#include "presentation/cameras/PlayerCamera.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/InputManager.h"
#include "vehicles/MobileControlManager.h"
#include "vehicles/Motorbike_Controller.h"

PITLANE_DEFINE_TYPE(PlayerControl)

void PlayerControl::Reflect(TypeBuilder<PlayerControl>& type) {
    type.Field("inputType", &PlayerControl::inputType)
        .Field("car_controller", &PlayerControl::car_controller)
        .Field("bike_controller", &PlayerControl::bike_controller)
        .Field("inputController", &PlayerControl::inputController)
        .Field("autoDetect", &PlayerControl::autoDetect)
        .Field("mobileSteerType", &PlayerControl::mobileSteerType)
        .Field("autoAcceleration", &PlayerControl::autoAcceleration)
        .Field("playerCam", &PlayerControl::playerCam)
        .Method("Respawn", &PlayerControl::Respawn);
}

void PlayerControl::Awake() {
    // Either lookup may come back null, since a racer can be a car or a bike; SendInputs tests
    // each pointer before it writes.
    car_controller = GetComponent<Car_Controller>();
    bike_controller = GetComponent<Motorbike_Controller>();
}

void PlayerControl::Start() {
    if (!InputManager::instance) {
        Log::Error(
            "No Input Manager Found! Add an object with an InputManager component to the scene's file in "
            "assets/scenes/ (as the \"InputManager\" object of GamePlay2.scene.json)");
        SetEnabled(false);
        return;
    }
    playerCam = Object::FindObjectOfType<PlayerCamera>();
    // The setting is stored as text and replaces whatever value the field had. Only the exact word
    // "True" turns it on; "true" or "1" leaves it off.
    autoAcceleration = PlayerPrefs::GetString("AutoAcceleration") == "True";
    // Mobile and Automatic both count as on-screen controls here, the same split that Update
    // makes.
    if (inputType != InputTypes::Desktop)
        if (MobileControlManager* mobile = MobileControlManager::instance) mobile->UpdateControls(this);
}

void PlayerControl::Update() {
    if (!InputManager::instance) return;
    if (inputType == InputTypes::Desktop) {
        if (inputController == InputController::Keyboard)
            KeyboardReading();
        else
            GamepadReading();
    } else {
        // Automatic means the on-screen controls.
        MobileReading();
    }
}

void PlayerControl::KeyboardReading() {
    const KeyboardInput& keys = InputManager::instance->keyboardInput;
    const float vertical = Input::GetAxis(keys.verticalAxis);
    // One axis serves both pedals: at -0.4 the throttle clamps to 0 and the brake gets 0.4. With
    // automatic acceleration the throttle is 1 whatever the axis says, until SendInputs cuts it
    // for the brake.
    const float accel = autoAcceleration ? 1.0f : Mathf::Clamp01(vertical);
    SendInputs(accel, Mathf::Clamp01(-vertical), Mathf::Clamp(Input::GetAxis(keys.horizontalAxis), -1, 1),
               Mathf::Clamp01(Input::GetAxis(keys.handbrakeAxis)), Input::GetKey(keys.nitroKey));

    if (PlayerCamera* camera = playerCam) {
        if (Input::GetKeyDown(keys.switchCamera)) CycleCamera();
        camera->lookLeft = Input::GetKey(keys.cameraLookLEFT);
        camera->lookRight = Input::GetKey(keys.cameraLookRIGHT);
        // Holding both side looks means looking back, and so does a velocityDir.z of -2 or less,
        // with no key held. The side flags must be set first, because this line reads them.
        camera->lookBack = (camera->lookLeft && camera->lookRight) || Input::GetKey(keys.cameraLookBACK) ||
                           camera->velocityDir.z <= -2;
        camera->orbitX = Input::GetAxis(keys.orbitXaxis);
        camera->orbitY = Input::GetAxis(keys.orbitYaxis);
    }
    if (Input::GetKeyDown(keys.pauseKey)) PauseRace();
    // Acts once per press, unlike the gamepad's button below.
    if (Input::GetKeyDown(keys.respawnKey)) Respawn();
}

void PlayerControl::GamepadReading() {
    const XboxControllerInput& pad = InputManager::instance->xboxControllerInput;
    // Throttle and brake are separate axes on the pad, so both can be above zero at once;
    // SendInputs settles that in favour of the brake.
    const float accel = autoAcceleration ? 1.0f : Mathf::Clamp01(Input::GetAxis(pad.verticalAxis));
    SendInputs(accel, Mathf::Clamp01(Input::GetAxis(pad.negativeVerticalAxis)),
               Mathf::Clamp(Input::GetAxis(pad.horizontalAxis), -1, 1),
               Input::GetButton(pad.handbrakeButton) ? 1.0f : 0.0f, Input::GetButton(pad.nitroButton));

    if (PlayerCamera* camera = playerCam) {
        if (Input::GetButtonDown(pad.switchCamera)) CycleCamera();
        camera->lookLeft = Input::GetButton(pad.cameraLookLEFT);
        camera->lookRight = Input::GetButton(pad.cameraLookRIGHT);
        camera->lookBack = (camera->lookLeft && camera->lookRight) || Input::GetButton(pad.cameraLookBACK) ||
                           camera->velocityDir.z <= -2;
        camera->orbitX = Input::GetAxis(pad.orbitXaxis);
        camera->orbitY = Input::GetAxis(pad.orbitYaxis);
    }
    if (Input::GetButtonDown(pad.pauseButton)) PauseRace();
    // Held, not pressed: the car stays on the node for as long as the button is held.
    if (Input::GetButton(pad.respawnButton)) Respawn();
}

void PlayerControl::MobileReading() {
    const MobileInput& buttons = InputManager::instance->mobileInput;
    float steer = 0;
    if (mobileSteerType == MobileSteerType::TouchSteer) {
        // Right minus left, so 0.8 against 0.3 steers 0.5 to the right and equal values cancel
        // out. With either button unbound the steer stays 0.
        if (buttons.steerRight && buttons.steerLeft)
            steer = buttons.steerRight->inputValue - buttons.steerLeft->inputValue;
    } else {
        // In g; the controller limits the steer angle.
        steer = Input::acceleration().x;
    }
    // Unbound pedals read as released rather than failing.
    const float pedal = buttons.accelerate ? buttons.accelerate->inputValue : 0.0f;
    const float accel = autoAcceleration ? 1.0f : pedal;
    const float brake = buttons.brake ? buttons.brake->inputValue : 0.0f;
    const float handbrake = buttons.handBrake ? buttons.handBrake->inputValue : 0.0f;
    // Nitro is on or off, so it reads the pressed flag and skips the ramp that the pedals'
    // inputValue goes through.
    const bool nitro = buttons.nitro && buttons.nitro->buttonPressed;
    SendInputs(accel, brake, steer, handbrake, nitro);
}

// The one place where input reaches the vehicle. Values are written as given, so range limits are
// up to the reading methods; tilt steer, for one, arrives unclamped.
void PlayerControl::SendInputs(float accel, float brake, float steer, float handbrake, bool nitro) {
    // Braking always wins over the throttle.
    if (brake > 0) accel = 0;
    if (Car_Controller* car = car_controller) {
        car->motorInput = accel;
        car->brakeInput = brake;
        car->steerInput = steer;
        car->handbrakeInput = handbrake;
        car->usingNitro = nitro;
    }
    // A bike is given no handbrake value; the argument only matters to a car.
    if (Motorbike_Controller* bike = bike_controller) {
        bike->motorInput = accel;
        bike->brakeInput = brake;
        bike->steerInput = steer;
        bike->usingNitro = nitro;
    }
}

void PlayerControl::CycleCamera() {
    if (PlayerCamera* camera = playerCam) {
        // The index is raised before the call so that CycleCameraPositions works with the new one.
        // No upper limit is applied here.
        ++camera->index;
        camera->CycleCameraPositions();
    }
}

void PlayerControl::PauseRace() {
    if (RaceManager* race = RaceManager::instance) race->PauseRace();
}

void PlayerControl::Respawn() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    // Statistics is optional: without it the race is still asked for the respawn, but with a null
    // node. Without a RaceManager nothing happens at all.
    Statistics* stats = GetComponent<Statistics>();
    race->RespawnRacer(transform(), stats ? stats->lastPassedNode.get() : nullptr, 3);
}

// True if one of twenty joystick buttons is held or one of five axes is off centre. There is no
// dead zone, so a reading of 0.01 already counts. The axis names are fixed here, so changing the
// bindings in InputManager does not change what is detected.
bool PlayerControl::DetectControllerInput() const {
    for (int button = 0; button < 20; ++button)
        if (Input::GetKey(JoystickButton(button))) return true;
    static const char* const axes[] = {"LeftAnalogHorizontal", "LeftAnalogVertical", "Triggers",
                                       "RightAnalogHorizontal", "RightAnalogVertical"};
    for (const char* axis : axes)
        if (Input::GetAxis(axis) != 0) return true;
    return false;
}

void PlayerControl::FixedUpdate() {
    if (!autoDetect) return;
    // Sampled once so that both tests below agree. A step that has just switched to the pad has
    // padActive true and therefore cannot switch back to the keyboard further down.
    const bool padActive = DetectControllerInput();
    if (inputController != InputController::XboxController && padActive) {
        inputController = InputController::XboxController;
        Log::Info("Switched to Controller input");
    }
    if (inputController == InputController::Keyboard) return;
    // The pad has priority: a key pressed while a stick or button is in use does not change the
    // device.
    if (!padActive && Input::anyKeyDown()) {
        inputController = InputController::Keyboard;
        Log::Info("Switched to Keyboard input");
    }
}

// Once disabled, no Update clears these flags, so a look held at that moment would otherwise stay
// on.
void PlayerControl::OnDisable() {
    if (PlayerCamera* camera = playerCam) {
        camera->lookBack = false;
        camera->lookLeft = false;
        camera->lookRight = false;
    }
}
