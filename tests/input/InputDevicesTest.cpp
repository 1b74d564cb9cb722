/*
 * Follows keys, mouse and fingers from simulated SDL events to the answers Input gives the game.
 * InputSimulator supplies an event, Step runs frames, and the event shows in Input once a frame
 * has begun after it. The expected axis values rest on frames of a sixtieth of a second, so the
 * number of steps is part of each sum. The switch that turns the mouse into a touch is shared by
 * the whole program, so the fixture sets it before and after each test.
 */
#include "platform/input/Input.h"
#include "platform/input/InputSimulator.h"
#include "platform/input/SdlInput.h"
#include "platform/system/Screen.h"
#include "support/EngineTest.h"

namespace {

// Keys, the mouse and fingers as SDL delivers them, through its event queue.
class InputDevicesTest : public EngineTest {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so without an event queue there
    // is one clear failure and no string of wrong readings.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(SdlInput::started()) << "SDL's event queue needs no display";
        Input::mouseActsAsTouch = true;
    }
    // One test turns the switch off. Putting it back here works even if that test stops halfway,
    // and later tests do not inherit it.
    void TearDown() override {
        Input::mouseActsAsTouch = true;
        EngineTest::TearDown();
    }
};

TEST_F(InputDevicesTest, KeysAreDownAndUpForExactlyOneFrame) {
    ASSERT_TRUE(InputSimulator::Key(KeyCode::UpArrow, true));
    EXPECT_FALSE(Input::GetKey(KeyCode::UpArrow)) << "read at the start of the next frame";
    Step(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::UpArrow));
    EXPECT_TRUE(Input::GetKey(KeyCode::UpArrow));
    EXPECT_TRUE(Input::anyKeyDown());
    EXPECT_TRUE(Input::GetButtonDown("Vertical"));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 1);
    EXPECT_NEAR(Input::GetAxis("Vertical"), 3.0f / 60, 1e-5f) << "sensitivity 3 per second";
    // Ten frames held in all, at 3 / 60 = 0.05 each, make 0.5. The release below takes off one
    // frame of gravity, also 0.05, and leaves 0.45.
    Step(9);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::UpArrow));
    EXPECT_FALSE(Input::anyKeyDown());
    EXPECT_TRUE(Input::anyKey());
    EXPECT_NEAR(Input::GetAxis("Vertical"), 0.5f, 1e-5f);

    InputSimulator::Key(KeyCode::UpArrow, false);
    Step(1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::UpArrow));
    EXPECT_TRUE(Input::GetButtonUp("Vertical"));
    EXPECT_FALSE(Input::GetKey(KeyCode::UpArrow));
    EXPECT_FALSE(Input::anyKey());
    EXPECT_NEAR(Input::GetAxis("Vertical"), 0.45f, 1e-5f) << "gravity 3 per second";
    Step(1);
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::UpArrow));
    EXPECT_FALSE(Input::GetButtonUp("Vertical"));
}

TEST_F(InputDevicesTest, SdlKeysMapToTheGamesKeyCodes) {
    const KeyCode keys[] = {KeyCode::A,        KeyCode::Z,       KeyCode::Alpha7,    KeyCode::Space,
                            KeyCode::Return,   KeyCode::Escape,  KeyCode::LeftShift, KeyCode::RightControl,
                            KeyCode::F5,       KeyCode::Keypad3, KeyCode::LeftArrow, KeyCode::Comma,
                            KeyCode::Backspace};
    // Down and up each get their own frame, and the key is let go before the next one is tried.
    for (KeyCode key : keys) {
        InputSimulator::Key(key, true);
        Step(1);
        EXPECT_TRUE(Input::GetKeyDown(key)) << KeyCodeName(key);
        InputSimulator::Key(key, false);
        Step(1);
        EXPECT_TRUE(Input::GetKeyUp(key)) << KeyCodeName(key);
    }
    // These values are pinned because data files store the numbers. Inserting or reordering key
    // codes would make stored numbers mean other keys.
    EXPECT_EQ(static_cast<int>(KeyCode::V), 118) << "the numbers the game's data files use";
    EXPECT_EQ(static_cast<int>(KeyCode::LeftShift), 304);
    EXPECT_EQ(static_cast<int>(KeyCode::JoystickButton19), 349);
    // Looking up a name ignores upper and lower case but needs the whole name.
    EXPECT_EQ(KeyCodeFromName("leftshift"), KeyCode::LeftShift);
    EXPECT_EQ(KeyCodeFromName("Shift"), std::nullopt);
}

TEST_F(InputDevicesTest, UnknownNamesAreReportedOnceEach) {
    // Twelve calls over three frames must leave two log lines, one per unknown name. The smoothed
    // and raw readings share a report, as do the two button calls. An unknown name reads as 0 or
    // false, so the game carries on.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(Input::GetAxis("Steer"), 0);
        EXPECT_EQ(Input::GetAxisRaw("Steer"), 0);
        EXPECT_FALSE(Input::GetButton("Fly"));
        EXPECT_FALSE(Input::GetButtonDown("Fly"));
        Step(1);
    }
    std::vector<std::string> errors = log.Texts(LogLevel::Error);
    EXPECT_EQ(errors, (std::vector<std::string>{"Input axis Steer is not set up", "Input button Fly is not set up"}));
}

TEST_F(InputDevicesTest, ResetInputAxesSilencesOneFrameAndRestartsSmoothing) {
    InputSimulator::Key(KeyCode::RightArrow, true);
    // Ten frames bring the axis to about 0.5, enough to show that the reset really clears
    // something.
    Step(10);
    ASSERT_GT(Input::GetAxis("Horizontal"), 0.4f);
    // The reset works at once, with no frame in between.
    Input::ResetInputAxes();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
    EXPECT_FALSE(Input::GetKey(KeyCode::RightArrow));
    EXPECT_FALSE(Input::anyKey());
    // The key was never released, so it reads as held but not as newly pressed. The axis climbs
    // from 0 again, 0.05 in the first frame.
    Step(1);
    EXPECT_TRUE(Input::GetKey(KeyCode::RightArrow)) << "a key still held is seen again";
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::RightArrow));
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 3.0f / 60, 1e-5f);
}

TEST_F(InputDevicesTest, FingersBeginMoveRestAndEnd) {
    // 11 is the device's number for the finger. Input gives out its own ids from 0, and those are
    // what the game sees.
    ASSERT_TRUE(InputSimulator::Finger(11, {100, 200}, TouchPhase::Began));
    Step(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_TRUE(Input::touchSupported()) << "a touch screen has spoken";
    Touch touch = Input::GetTouch(0);
    EXPECT_EQ(touch.fingerId, 0);
    EXPECT_EQ(touch.phase, TouchPhase::Began);
    EXPECT_NEAR(touch.position.x, 100, 0.01f);
    EXPECT_NEAR(touch.position.y, 200, 0.01f) << "from the bottom of a " << Screen::height << " pixel screen";

    // A new finger and a move of the first arrive in the same frame, and each touch gets its own
    // phase. The move is the difference of positions: 140 - 100 = 40 and 170 - 200 = -30.
    InputSimulator::Finger(12, {600, 300}, TouchPhase::Began);
    InputSimulator::Finger(11, {140, 170}, TouchPhase::Moved);
    Step(1);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_NEAR(Input::GetTouch(0).deltaPosition.x, 40, 0.01f);
    EXPECT_NEAR(Input::GetTouch(0).deltaPosition.y, -30, 0.01f);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);

    // With no event for a finger that is still down, its touch stays in the list as Stationary,
    // with no movement.
    Step(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2::zero);

    // An ended touch stays for one frame so that the game can see it end. After that the second
    // finger moves up to index 0 but keeps id 1, so a finger has to be followed by its id and not
    // by its index.
    InputSimulator::Finger(11, {140, 170}, TouchPhase::Ended);
    Step(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Step(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);

    // The new finger takes the free id 0 yet stands at index 1, behind the finger that was there
    // before it: the list is not sorted by id.
    InputSimulator::Finger(13, {10, 10}, TouchPhase::Began);
    Step(1);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 0) << "a freed id is handed out again";
}

TEST_F(InputDevicesTest, ATapWithinOneFrameBeginsThenEnds) {
    // Both events fall into one frame, but a touch has a single phase per frame. The end is held
    // back until the next frame, so the game does not miss the beginning.
    InputSimulator::Finger(5, {300, 300}, TouchPhase::Began);
    InputSimulator::Finger(5, {300, 300}, TouchPhase::Ended);
    Step(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Step(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Step(1);
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputDevicesTest, TheMouseIsOneMoreTouchOnTheDesktop) {
    // The first pair is where the pointer is, the second how far it moved. Moving without a button
    // pressed makes no touch.
    InputSimulator::MouseMove({400, 250}, {400, 250});
    Step(1);
    EXPECT_EQ(Input::mousePosition(), Vector3(400, 250, 0));
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 40, 1e-3f) << "400 pixels of motion times 0.1";
    EXPECT_NEAR(Input::GetAxis("Mouse Y"), 25, 1e-3f);
    EXPECT_EQ(Input::touchCount(), 0);
    Step(1);
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0) << "motion is per frame";

    // The press is what starts the touch. It appears as a mouse button, as a key code and as a
    // touch in the same frame.
    InputSimulator::MouseButton(0, true, {400, 250});
    Step(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse0));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(400, 250));

    InputSimulator::MouseMove({420, 260}, {20, 10});
    Step(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(20, 10));

    InputSimulator::MouseButton(0, false, {420, 260});
    Step(1);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

    // With the switch off the buttons still work as mouse buttons, but no touch comes of them.
    Input::mouseActsAsTouch = false;
    InputSimulator::MouseButton(0, true, {420, 260});
    InputSimulator::MouseButton(1, true, {420, 260});
    Step(2);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputDevicesTest, TiltKeysStandInForATiltSensor) {
    // Thirty frames, half a second, are enough for a full tilt: the pull moves from z = -1 at rest
    // to x = -1. After the release the same time brings it back to exactly (0, 0, -1).
    InputSimulator::Key(KeyCode::Comma, true);
    Step(30);
    EXPECT_NEAR(Input::acceleration().x, -1, 1e-5f);
    EXPECT_NEAR(Input::acceleration().z, 0, 1e-3f);
    InputSimulator::Key(KeyCode::Comma, false);
    Step(30);
    EXPECT_EQ(Input::acceleration(), Vector3(0, 0, -1));
}

}  // namespace
