/*
 * Tests how the player's devices become vehicle inputs: keyboard, gamepad, on-screen buttons and
 * tilt. A test makes the input manager first, then the player, and steps once so that the player's
 * start has read its settings; after that it presses something, lets time pass and reads what
 * arrived in the controller. PlayerKeysTest covers keys and mobile controls, and PlayerPadTest
 * adds a virtual gamepad on top. Inputs are released again after each case, because the next one
 * begins from rest. Camera, pause, respawn and the choice of device are checked along the same
 * path.
 */
#include <initializer_list>
#include <memory>
#include <vector>

#include "PlayerFixture.h"
#include "platform/core/Time.h"
#include "platform/input/InputSimulator.h"
#include "platform/input/SdlInput.h"
#include "platform/input/VirtualGamepad.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/storage/PlayerPrefs.h"
#include "race/RaceManager.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/InputManager.h"
#include "vehicles/MobileControlManager.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/PlayerControl.h"
#include "vehicles/UIButton.h"

namespace {

// Stops a test at once when SDL's input is not running, rather than letting its key checks fail
// one by one.
class PlayerKeysTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ASSERT_TRUE(SdlInput::started()) << "SDL's event queue needs no display";
    }
};

// Leaves out MakeInputManager on purpose. The player must report the error and switch itself off
// instead of driving with nothing bound.
TEST_F(PlayerKeysTest, WithoutAnInputManagerThePlayerGetsNoInput) {
    MakePlayer(0);
    // A value that neither a released nor a fully pressed key gives, so it shows that the player
    // wrote nothing at all.
    car->motorInput = 0.25f;
    Hold(KeyCode::UpArrow, true);
    RunSeconds(0.5f);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "No Input Manager Found! Add an object with an InputManager component to the "
                             "scene's file in assets/scenes/"));
    EXPECT_FALSE(player->enabled());
    EXPECT_EQ(car->motorInput, 0.25f);
}

TEST_F(PlayerKeysTest, KeyboardDrivesTheCar) {
    struct Case {
        const char* what;
        std::initializer_list<KeyCode> keys;
        bool autoAcceleration;
        float motor, brake, steer, handbrake;
        bool nitro;
    };
    // The key lists may be kept in the table: the braces that initialise each row extend the life
    // of the arrays behind them to that of `cases`.
    const Case cases[] = {
        {"nothing held", {}, false, 0, 0, 0, 0, false},
        {"up: throttle", {KeyCode::UpArrow}, false, 1, 0, 0, 0, false},
        {"W: throttle", {KeyCode::W}, false, 1, 0, 0, 0, false},
        {"down: brake, no throttle", {KeyCode::DownArrow}, false, 0, 1, 0, 0, false},
        {"auto-acceleration", {}, true, 1, 0, 0, 0, false},
        {"auto-acceleration while braking", {KeyCode::S}, true, 0, 1, 0, 0, false},
        {"right", {KeyCode::RightArrow}, false, 0, 0, 1, 0, false},
        {"A steers left", {KeyCode::A}, false, 0, 0, -1, 0, false},
        {"space: handbrake", {KeyCode::Space}, false, 0, 0, 0, 1, false},
        {"left shift: nitro", {KeyCode::LeftShift, KeyCode::UpArrow}, false, 1, 0, 0, 0, true},
    };
    MakeInputManager();
    MakePlayer(0);
    // The start reads the stored auto-acceleration setting, so it has to be over before the loop
    // sets its own value.
    Step(1);
    for (const Case& c : cases) {
        player->autoAcceleration = c.autoAcceleration;
        for (KeyCode key : c.keys) Hold(key, true);
        RunSeconds(0.5f);  // the keyboard axes reach full travel in 1/3 s
        EXPECT_FLOAT_EQ(car->motorInput, c.motor) << c.what;
        EXPECT_FLOAT_EQ(car->brakeInput, c.brake) << c.what;
        EXPECT_FLOAT_EQ(car->steerInput, c.steer) << c.what;
        EXPECT_FLOAT_EQ(car->handbrakeInput, c.handbrake) << c.what;
        EXPECT_EQ(car->usingNitro, c.nitro) << c.what;
        for (KeyCode key : c.keys) Hold(key, false);
        // The axes also take time to fall back. Without this wait the next case would begin with
        // leftover throttle or steering.
        RunSeconds(0.5f);
    }
}

// The setting is compared as text with its capital letter: "True" switches it on, while "true"
// counts as off, just like a missing key.
TEST_F(PlayerKeysTest, AutoAccelerationComesFromTheStoredSetting) {
    struct Case {
        const char* stored;  // nullptr: no such key
        bool on;
    };
    const Case cases[] = {{"True", true}, {"true", false}, {"False", false}, {nullptr, false}};
    MakeInputManager();
    for (const Case& c : cases) {
        // Stored before the player is made, because the setting is read at its start. The key is
        // deleted for the last case, as the earlier ones have left a value in it.
        if (c.stored)
            PlayerPrefs::SetString("AutoAcceleration", c.stored);
        else
            PlayerPrefs::DeleteKey("AutoAcceleration");
        MakePlayer(0);
        Step(2);
        EXPECT_EQ(player->autoAcceleration, c.on) << (c.stored ? c.stored : "(absent)");
        // No key is held, so full throttle can come from the setting alone.
        EXPECT_FLOAT_EQ(car->motorInput, c.on ? 1.0f : 0.0f) << (c.stored ? c.stored : "(absent)");
        Object::Destroy(racer);
        Step(1);
    }
}

// The slightest brake cuts the throttle completely: accel 1 with brake 0.01 gives motor 0 and
// still passes on the 0.01.
TEST_F(PlayerKeysTest, SendInputsLetsTheBrakeWin) {
    struct Case {
        float accel, brake, steer, handbrake;
        bool nitro;
        float motor;
    };
    const Case cases[] = {{1, 0, 0.5f, 0, true, 1}, {1, 0.01f, -0.5f, 1, false, 0}, {0.6f, 1, 0, 0.5f, true, 0}};
    MakeInputManager();
    MakePlayer(0);
    // With both controllers set, one call must feed the car and the bike alike.
    player->bike_controller = bike;
    for (const Case& c : cases) {
        // Called directly and checked without a step, so the player's own reading of the keyboard
        // cannot replace the values.
        player->SendInputs(c.accel, c.brake, c.steer, c.handbrake, c.nitro);
        for (auto [name, motor, brake, steer, nitro] :
             {std::tuple{"car", car->motorInput, car->brakeInput, car->steerInput, car->usingNitro},
              std::tuple{"bike", bike->motorInput, bike->brakeInput, bike->steerInput, bike->usingNitro}}) {
            EXPECT_EQ(motor, c.motor) << name << " brake " << c.brake;
            EXPECT_EQ(brake, c.brake) << name;
            EXPECT_EQ(steer, c.steer) << name;
            EXPECT_EQ(nitro, c.nitro) << name;
        }
        // Compared for the car alone, outside the loop over both vehicles.
        EXPECT_EQ(car->handbrakeInput, c.handbrake);
    }
}

TEST_F(PlayerKeysTest, KeysLookAroundAndCycleTheCamera) {
    MakeInputManager();
    // Made before the player, which has to find it by itself; the assertion below makes sure that
    // it did.
    auto* camera = GameObject::Create("Camera")->AddComponent<RecordingCamera>();
    MakePlayer(0);
    Step(1);
    ASSERT_EQ(player->playerCam.get(), camera);

    struct Case {
        std::initializer_list<KeyCode> keys;
        // Looking back without a key starts somewhere between -1.5 and -2.5, so a slight roll
        // backwards does not flip the view.
        float velocityZ;
        bool left, right, back;
    };
    const Case cases[] = {
        {{KeyCode::Q}, 0, true, false, false},
        {{KeyCode::E}, 0, false, true, false},
        {{KeyCode::Q, KeyCode::E}, 0, true, true, true},  // both look keys look back
        {{KeyCode::C}, 0, false, false, true},
        {{}, -2.5f, false, false, true},  // rolling backwards
        {{}, -1.5f, false, false, false},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so the rolling backwards of one case does not carry over into
        // the next.
        camera->velocityDir = Vector3(0, 0, c.velocityZ);
        for (KeyCode key : c.keys) Hold(key, true);
        Step(2);
        EXPECT_EQ(camera->lookLeft, c.left);
        EXPECT_EQ(camera->lookRight, c.right);
        EXPECT_EQ(camera->lookBack, c.back) << "velocity " << c.velocityZ;
        for (KeyCode key : c.keys) Hold(key, false);
        Step(1);
    }

    int before = camera->index;
    Hold(KeyCode::V, true);
    // The key stays down for ten frames, yet the camera may move on by just one.
    Step(10);
    EXPECT_EQ(camera->index, before + 1) << "once per press";
    EXPECT_EQ(camera->cycles, 1);
    Hold(KeyCode::V, false);
    Step(1);

    // Both look keys together set all three flags, so the check below sees each of them being
    // cleared.
    Hold(KeyCode::Q, true);
    Hold(KeyCode::E, true);
    Step(2);
    player->SetEnabled(false);
    // No step comes between, so switching the input off must itself clear the flags. A disabled
    // player would have no later frame in which to do it.
    EXPECT_FALSE(camera->lookLeft || camera->lookRight || camera->lookBack) << "cleared when the input is switched off";
    Hold(KeyCode::Q, false);
    Hold(KeyCode::E, false);
}

// Both keys need a race controller. They are tried without one first, then with one that is
// created while the player is already running.
TEST_F(PlayerKeysTest, EscapePausesAndReturnRespawns) {
    MakeInputManager();
    MakePlayer(0);
    // Puts the respawn point at x = -30, so a respawn shows as a jump from 0.
    MakeLastPassedNode(-30);
    Step(1);
    // Without a race controller both keys do nothing.
    for (KeyCode key : {KeyCode::Escape, KeyCode::Return}) {
        Hold(key, true);
        Step(1);
        Hold(key, false);
        Step(1);
    }
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_EQ(racer->transform()->position().x, 0);

    RaceManager* race = MakeRace();
    Hold(KeyCode::Return, true);
    Step(1);
    Hold(KeyCode::Return, false);
    Step(1);
    EXPECT_EQ(racer->transform()->position().x, -30) << "respawned at the last passed node";

    Hold(KeyCode::Escape, true);
    Step(1);
    Hold(KeyCode::Escape, false);
    EXPECT_EQ(race->_raceState, RaceState::Paused);
    EXPECT_EQ(Time::timeScale, 0);
    // A frame with the key up makes the next Escape a new press. Frames go on while the time scale
    // is 0, which is how the game can be resumed at all.
    Step(1);
    Hold(KeyCode::Escape, true);
    Step(1);
    Hold(KeyCode::Escape, false);
    Step(1);
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_EQ(Time::timeScale, 1);
}

// --- gamepad -------------------------------------------------------------------------

class PlayerPadTest : public PlayerKeysTest {
protected:
    // The skip leaves SetUp before the pad exists, and the test body is then not run, so tests may
    // use `pad` without a null check.
    void SetUp() override {
        PlayerKeysTest::SetUp();
        if (!SdlInput::controllersAvailable()) GTEST_SKIP() << "SDL's game controllers cannot start on this machine";
        pad = std::make_unique<VirtualGamepad>();
        ASSERT_TRUE(pad->ok()) << pad->error();
        // Gives the input layer a frame to notice the new pad before a test uses it.
        Step(1);
    }
    std::unique_ptr<VirtualGamepad> pad;
};

// Walks through the rules for changing device in order, each step starting from the device the
// last one left: pad input switches to the controller, a key does not win while the pad is busy,
// an idle pad keeps its place, and a key then brings the keyboard back.
TEST_F(PlayerPadTest, TheGamepadIsDetectedAndTheKeyboardTakesOverAgain) {
    MakeInputManager();
    MakePlayer(0);
    player->autoDetect = true;
    Step(2);
    // A connected pad is not enough; it has to be used.
    EXPECT_EQ(player->inputController, InputController::Keyboard);

    pad->SetButton(GamepadButton::A, true);
    Step(2);
    EXPECT_EQ(player->inputController, InputController::XboxController);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Switched to Controller input"));

    Hold(KeyCode::UpArrow, true);  // a key while the pad is busy changes nothing
    Step(2);
    Hold(KeyCode::UpArrow, false);
    Step(1);
    EXPECT_EQ(player->inputController, InputController::XboxController);

    pad->SetButton(GamepadButton::A, false);
    Step(2);
    EXPECT_EQ(player->inputController, InputController::XboxController) << "an idle pad keeps the device";
    Hold(KeyCode::W, true);
    Step(2);
    Hold(KeyCode::W, false);
    EXPECT_EQ(player->inputController, InputController::Keyboard);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Switched to Keyboard input"));

    pad->SetAxis(GamepadAxis::RightX, 1);  // a stick counts as well as a button
    Step(2);
    EXPECT_EQ(player->inputController, InputController::XboxController);
    pad->SetAxis(GamepadAxis::RightX, 0);
}

// The player is made with detection off, so the same kind of button press that switches devices in
// the test above must have no effect here.
TEST_F(PlayerPadTest, WithoutAutoDetectionTheDeviceStays) {
    MakeInputManager();
    MakePlayer(0);
    pad->SetButton(GamepadButton::Start, true);
    Step(3);
    EXPECT_EQ(player->inputController, InputController::Keyboard);
    EXPECT_FALSE(log.Contains(LogLevel::Info, "Switched to Controller input"));
}

TEST_F(PlayerPadTest, GamepadDrivesTheCar) {
    MakeInputManager();
    MakePlayer(0);
    // Chosen by hand, as detection is off and the pad would otherwise be ignored.
    player->inputController = InputController::XboxController;
    Step(1);
    struct Case {
        const char* what;
        // Each row names an axis, even one that tests a button. The row for B sets its axis to 0,
        // which leaves the stick at rest.
        GamepadAxis axis;
        float value;
        GamepadButton button;  // Guide: none
        float motor, brake, steer, handbrake;
        bool nitro;
    };
    const Case cases[] = {
        {"right trigger", GamepadAxis::RightTrigger, 1, GamepadButton::Guide, 1, 0, 0, 0, false},
        {"left trigger", GamepadAxis::LeftTrigger, 1, GamepadButton::Guide, 0, 1, 0, 0, false},
        {"stick left", GamepadAxis::LeftX, -1, GamepadButton::Guide, 0, 0, -1, 0, false},
        {"B", GamepadAxis::LeftX, 0, GamepadButton::B, 0, 0, 0, 1, false},
        {"A with throttle", GamepadAxis::RightTrigger, 1, GamepadButton::A, 1, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        pad->SetAxis(c.axis, c.value);
        if (c.button != GamepadButton::Guide) pad->SetButton(c.button, true);
        RunSeconds(0.5f);
        // SDL reports axes as 16-bit whole numbers, so full travel may miss 1 by a little. The
        // buttons below are compared exactly.
        EXPECT_NEAR(car->motorInput, c.motor, 2e-3f) << c.what;
        EXPECT_NEAR(car->brakeInput, c.brake, 2e-3f) << c.what;
        EXPECT_NEAR(car->steerInput, c.steer, 2e-3f) << c.what;
        EXPECT_EQ(car->handbrakeInput, c.handbrake) << c.what;
        EXPECT_EQ(car->usingNitro, c.nitro) << c.what;
        pad->SetAxis(c.axis, 0);
        if (c.button != GamepadButton::Guide) pad->SetButton(c.button, false);
        RunSeconds(0.5f);
    }
}

// On the gamepad the respawn follows the held button and not the moment of pressing.
TEST_F(PlayerPadTest, HoldingYKeepsRespawning) {
    MakeInputManager();
    MakePlayer(0);
    player->inputController = InputController::XboxController;
    MakeRace();
    MakeLastPassedNode(-30);
    Step(1);
    pad->SetButton(GamepadButton::Y, true);
    Step(2);
    EXPECT_EQ(racer->transform()->position().x, -30);
    // Y is still down, so the racer is taken back to the node without a new press.
    racer->transform()->SetPosition(Vector3(5, 0, 0));
    Step(2);
    EXPECT_EQ(racer->transform()->position().x, -30) << "not only on the press";
    pad->SetButton(GamepadButton::Y, false);
    Step(2);
    // The same move with Y released: now the racer must stay at 5, which shows that the button
    // caused the jumps before.
    racer->transform()->SetPosition(Vector3(5, 0, 0));
    Step(2);
    EXPECT_EQ(racer->transform()->position().x, 5);
}

// --- on-screen buttons and tilt ---------------------------------------------------------

TEST_F(PlayerKeysTest, OnScreenButtonsDriveTheCar) {
    MakeInputManager();
    // A reference into the live bindings, so taking a button away near the end of the test reaches
    // the player at once.
    MobileInput& slots = bindings->mobileInput;
    slots.accelerate = MakeButton("Accelerate", 0);
    slots.brake = MakeButton("Brake", 1);
    slots.steerLeft = MakeButton("Left", 3);
    slots.steerRight = MakeButton("Right", 4);
    slots.nitro = MakeButton("Nitro", 5);
    MakePlayer(1);
    // Set by hand before the first frame. There is no MobileControlManager in this scene to choose
    // another steer type.
    player->mobileSteerType = MobileSteerType::TouchSteer;
    Step(1);

    struct Case {
        const char* what;
        std::vector<UIButton*> held;
        float motor, brake, steer;
        bool nitro;
    };
    const Case cases[] = {
        {"accelerate", {slots.accelerate}, 1, 0, 0, false},
        {"brake beats accelerate", {slots.accelerate, slots.brake}, 0, 1, 0, false},
        {"steer right", {slots.steerRight}, 0, 0, 1, false},
        {"both steer buttons cancel out", {slots.steerLeft, slots.steerRight}, 0, 0, 0, false},
        {"nitro", {slots.nitro}, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        // Sets the button's state directly instead of simulating a touch, so the test begins at
        // the point where the player reads it.
        for (UIButton* button : c.held) button->buttonPressed = true;
        // Gives the inputs time to settle at their end values before the exact comparison.
        RunSeconds(1);
        EXPECT_FLOAT_EQ(car->motorInput, c.motor) << c.what;
        EXPECT_FLOAT_EQ(car->brakeInput, c.brake) << c.what;
        EXPECT_FLOAT_EQ(car->steerInput, c.steer) << c.what;
        EXPECT_EQ(car->handbrakeInput, 0) << c.what << ": no handbrake button bound";
        EXPECT_EQ(car->usingNitro, c.nitro) << c.what;
        for (UIButton* button : c.held) button->buttonPressed = false;
        RunSeconds(1);
    }

    slots.steerLeft = nullptr;
    // This button alone gave full steering in the table above. With its partner gone it must give
    // none.
    slots.steerRight->buttonPressed = true;
    RunSeconds(1);
    EXPECT_EQ(car->steerInput, 0) << "touch steering needs both buttons";
}

// No button is bound here, so the pedals have nothing to read; they must count as released, and
// the tilt must steer all the same.
TEST_F(PlayerKeysTest, TiltSteersAndMissingPedalsReadAsReleased) {
    MakeInputManager();
    MakePlayer(2);  // automatic: the on-screen controls
    Step(1);
    EXPECT_EQ(player->mobileSteerType, MobileSteerType::TiltToSteer) << "no mobile controls to choose otherwise";
    Hold(KeyCode::Comma, true);  // tilts the stand-in sensor left
    Step(30);
    EXPECT_NEAR(car->steerInput, -1, 1e-4f);
    EXPECT_EQ(car->motorInput, 0);
    EXPECT_EQ(car->brakeInput, 0);
    Hold(KeyCode::Comma, false);
    // Lets the tilt return to level, which must bring the steering back to the centre.
    Step(30);
    EXPECT_NEAR(car->steerInput, 0, 1e-4f);
}

// The stored choice of steering reaches the player through MobileControlManager, and just for the
// two mobile input types.
TEST_F(PlayerKeysTest, MobileInputAsksTheMobileControlsForTheSteerType) {
    struct Case {
        int inputType;
        const char* stored;
        // In the two mobile rows `before` differs from `after`, so a change proves the question
        // was asked. In the desktop row the stored value contradicts `before`, so asking would
        // show as well.
        MobileSteerType before, after;
    };
    const Case cases[] = {
        {1, "Touch", MobileSteerType::TiltToSteer, MobileSteerType::TouchSteer},
        {2, "Tilt", MobileSteerType::TouchSteer, MobileSteerType::TiltToSteer},
        {0, "Touch", MobileSteerType::TiltToSteer, MobileSteerType::TiltToSteer},  // desktop: not asked
    };
    MakeInputManager();
    GameObject::Create("MobileControls")->AddComponent<MobileControlManager>();
    for (const Case& c : cases) {
        PlayerPrefs::SetString("MobileControlType", c.stored);
        MakePlayer(c.inputType);
        // Must be set before the first step, since that is when the player asks for the type.
        player->mobileSteerType = c.before;
        Step(1);
        EXPECT_EQ(player->mobileSteerType, c.after) << c.inputType << " " << c.stored;
        Object::Destroy(racer);
        Step(1);
    }
}

}  // namespace
