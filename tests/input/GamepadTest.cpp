/*
 * Plays software game controllers into the engine and checks what game code reads back: pad count,
 * log lines, axes, named buttons and joystick key codes. A test plugs a pad in, changes a stick,
 * trigger or button on it, and steps the engine before it looks, because Input takes the change up
 * with a frame. Each pad belongs to the test that made it and goes away when that test ends. On a
 * machine where SDL cannot start controllers the tests are skipped.
 */
#include <memory>

#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/input/VirtualGamepad.h"
#include "support/EngineTest.h"

namespace {

// Pads made in software, which SDL announces and reads like plugged-in ones.
class GamepadTest : public EngineTest {
protected:
    // Skipping here, before the body runs, makes a machine without controller support report
    // skipped tests and not failed ones.
    void SetUp() override {
        EngineTest::SetUp();
        if (!SdlInput::controllersAvailable()) GTEST_SKIP() << "SDL's game controllers cannot start on this machine";
    }

    // The frame stepped here lets Input notice the pad before the caller uses it. A pad that could
    // not be made is reported but does not stop the test, since gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    std::unique_ptr<VirtualGamepad> PlugIn() {
        auto pad = std::make_unique<VirtualGamepad>();
        EXPECT_TRUE(pad->ok()) << pad->error();
        Step(1);
        return pad;
    }
};

TEST_F(GamepadTest, PluggingInAndOutIsNoticed) {
    EXPECT_EQ(Input::gamepadCount(), 0);
    std::unique_ptr<VirtualGamepad> pad = PlugIn();
    EXPECT_EQ(Input::gamepadCount(), 1);
    EXPECT_EQ(Input::GetJoystickNames().size(), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Input: game controller connected"));

    // Held before the unplug so that there is a press to let go. The frame that notices the loss
    // reports the release.
    pad->SetButton(GamepadButton::A, true);
    Step(1);
    EXPECT_TRUE(Input::GetButton("A"));
    pad->Unplug();
    Step(1);
    EXPECT_EQ(Input::gamepadCount(), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Input: game controller disconnected"));
    EXPECT_TRUE(Input::GetButtonUp("A")) << "a button held while unplugged is let go";
    EXPECT_FALSE(Input::GetButton("A"));
}

TEST_F(GamepadTest, SticksAndTriggersDriveTheirAxes) {
    std::unique_ptr<VirtualGamepad> pad = PlugIn();
    struct Case {
        GamepadAxis axis;
        float value;
        const char* name;
        float expected;
    };
    // The same expectation serves the smoothed and the raw reading, as a stick is not eased in
    // like a key. 0.595 reads as 0.5, which fits a dead zone of 0.19: (0.595 - 0.19) / (1 - 0.19)
    // = 0.405 / 0.81. The vertical sticks change sign, so pushing up, -1 on the pad, is 1 to the
    // game.
    const Case cases[] = {
        {GamepadAxis::LeftX, 1, "LeftAnalogHorizontal", 1},
        {GamepadAxis::LeftX, -1, "Horizontal", -1},
        {GamepadAxis::LeftX, 0.15f, "LeftAnalogHorizontal", 0},  // inside the dead zone
        {GamepadAxis::LeftX, 0.595f, "LeftAnalogHorizontal", 0.5f},
        {GamepadAxis::LeftY, -1, "LeftAnalogVertical", 1},  // pushed up
        {GamepadAxis::RightX, 1, "RightAnalogHorizontal", 1},
        {GamepadAxis::RightY, 1, "RightAnalogVertical", -1},
        {GamepadAxis::RightTrigger, 1, "RT", 1},
        {GamepadAxis::RightTrigger, 1, "Triggers", 1},
        {GamepadAxis::LeftTrigger, 1, "LT", 1},
    };
    for (const Case& c : cases) {
        pad->SetAxis(c.axis, c.value);
        Step(1);
        EXPECT_NEAR(Input::GetAxis(c.name), c.expected, 2e-3f) << c.name << " at " << c.value;
        EXPECT_NEAR(Input::GetAxisRaw(c.name), c.expected, 2e-3f) << c.name;
        // Cases share sticks and triggers, so each one goes back to rest before the next. The
        // reading must be exactly 0 after one frame, with no fading.
        pad->SetAxis(c.axis, 0);
        Step(1);
        EXPECT_EQ(Input::GetAxis(c.name), 0) << c.name << " back at rest";
    }
    pad->SetAxis(GamepadAxis::LeftTrigger, 1);
    Step(1);
    EXPECT_NEAR(Input::GetAxis("Triggers"), -1, 2e-3f) << "the left trigger pulls the other way";
}

TEST_F(GamepadTest, ButtonsAreNamedAndNumbered) {
    std::unique_ptr<VirtualGamepad> pad = PlugIn();
    struct Case {
        GamepadButton button;
        const char* name;
        KeyCode key;
    };
    const Case cases[] = {
        {GamepadButton::A, "A", KeyCode::JoystickButton0},
        {GamepadButton::B, "B", KeyCode::JoystickButton1},
        {GamepadButton::Y, "Y", KeyCode::JoystickButton3},
        {GamepadButton::LeftShoulder, "LB", KeyCode::JoystickButton4},
        {GamepadButton::RightShoulder, "RB", KeyCode::JoystickButton5},
        {GamepadButton::Back, "Back", KeyCode::JoystickButton6},
        {GamepadButton::Start, "Start", KeyCode::JoystickButton7},
        {GamepadButton::RightStick, "RightAnalogueClick", KeyCode::JoystickButton9},
    };
    // Three frames per button: pressed, still held, let go. Down may be true in the first of them
    // alone, and the button ends released so that the next case starts from nothing.
    for (const Case& c : cases) {
        pad->SetButton(c.button, true);
        Step(1);
        EXPECT_TRUE(Input::GetButtonDown(c.name)) << c.name;
        EXPECT_TRUE(Input::GetKeyDown(c.key)) << c.name;
        Step(1);
        EXPECT_FALSE(Input::GetButtonDown(c.name)) << c.name;
        EXPECT_TRUE(Input::GetButton(c.name)) << c.name;
        pad->SetButton(c.button, false);
        Step(1);
        EXPECT_TRUE(Input::GetButtonUp(c.name)) << c.name;
        EXPECT_TRUE(Input::GetKeyUp(c.key)) << c.name;
    }
    pad->SetButton(GamepadButton::DpadRight, true);
    Step(1);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1) << "the pad's cross steers like the arrow keys";
}

TEST_F(GamepadTest, SeveralPadsMerge) {
    std::unique_ptr<VirtualGamepad> first = PlugIn();
    std::unique_ptr<VirtualGamepad> second = PlugIn();
    ASSERT_EQ(Input::gamepadCount(), 2);

    // After the dead zone the pads stand at 0.5 and -1. A sum would give -0.5 and the larger
    // signed number 0.5, so -1 shows that distance from the centre decides.
    first->SetAxis(GamepadAxis::LeftX, 0.595f);
    second->SetAxis(GamepadAxis::LeftX, -1);
    Step(1);
    EXPECT_NEAR(Input::GetAxis("LeftAnalogHorizontal"), -1, 2e-3f) << "the pad pushed furthest wins";

    // A button held on several pads counts as one: it goes down with the first press and comes up
    // with the last release, whichever pad that is on.
    first->SetButton(GamepadButton::A, true);
    Step(1);
    EXPECT_TRUE(Input::GetButtonDown("Nitro"));
    second->SetButton(GamepadButton::A, true);
    Step(1);
    EXPECT_FALSE(Input::GetButtonDown("Nitro")) << "already held on the other pad";
    first->SetButton(GamepadButton::A, false);
    Step(1);
    EXPECT_TRUE(Input::GetButton("Nitro"));
    EXPECT_FALSE(Input::GetButtonUp("Nitro"));
    second->SetButton(GamepadButton::A, false);
    Step(1);
    EXPECT_TRUE(Input::GetButtonUp("Nitro"));
    EXPECT_FALSE(Input::GetKey(KeyCode::JoystickButton0));
}

}  // namespace
