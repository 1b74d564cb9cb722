/*
 * Plays recorded input scripts into the engine and checks, frame by frame, what the game reads
 * back from Input. A test hands JSON text to Play, which parses it and starts the script; Step
 * then advances the engine, and events whose time has come show up as keys, buttons, axes, touches
 * or tilt. Frame n starts at n/60 s, so an event at 0.1 s lands in frame 6, and the step counts
 * below follow from that. Input and Time are static state, so a script must be playing before the
 * steps that should see it.
 */
#include <fstream>

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/input/SdlInput.h"
#include "support/EngineTest.h"

namespace {

class InputScriptTest : public EngineTest {
protected:
    // Parses first and plays second, so a typing mistake in a test's script fails with the
    // parser's own message. ASSERT_TRUE returns from this function on failure, which keeps the
    // empty optional from being dereferenced below.
    void Play(const std::string& text) {
        std::string error;
        std::optional<InputScript> script = InputScript::Parse(text, "demo.json", error);
        ASSERT_TRUE(script.has_value()) << error;
        Input::PlayScript(std::move(*script));
    }

    // Frames of 1/60 s until `predicate` holds; the frame count, or -1.
    template <class Predicate>
    int FramesUntil(Predicate predicate, int limit = 600) {
        // Steps before it asks, so the count starts at 1 for the next frame and is relative to the
        // call, not to the script's start. The default limit of 600 frames is ten seconds of game
        // time.
        for (int frame = 1; frame <= limit; ++frame) {
            Step(1);
            if (predicate()) return frame;
        }
        // No real count is negative, so a predicate that never held fails the caller's comparison
        // instead of looping forever.
        return -1;
    }
};

// Each row breaks one rule of the format and gives the start of the error line: file name, JSON
// pointer to the member, then what was expected.
TEST_F(InputScriptTest, BadScriptsNameTheFileAndTheMember) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The pointer names the member at fault, or the whole event when no single member can be
    // blamed, as with the event that has no known kind of input. The last row is broken JSON, so
    // just the file name is fixed and the rest is left to the parser.
    const Case cases[] = {
        {R"({"events": [{"t": 1, "key": "UpArow", "down": true}]})", "demo.json: /events/0/key: unknown key 'UpArow'"},
        {R"({"events": [{"t": 1, "key": "Space"}]})", "demo.json: /events/0/down: expected true or false"},
        {R"({"events": [{"key": "Space", "down": true}]})", "demo.json: /events/0/t: missing"},
        {R"({"events": [{"t": -1, "key": "Space", "down": true}]})", "demo.json: /events/0/t: expected a time from 0"},
        {R"({"events": [{"t": 0}, {"t": 1, "jump": true}]})",
         "demo.json: /events/0: expected one of key, button, axis, touch"},
        {R"({"events": [{"t": 1, "axis": "Horizontal", "value": "left"}]})",
         "demo.json: /events/0/value: expected a number"},
        {R"({"events": [{"t": 1, "axis": "Horizontal", "value": 1, "down": true}]})",
         "demo.json: /events/0/down: unknown member"},
        {R"({"events": [{"t": 2, "touch": {"id": 0, "x": 1, "y": 2, "phase": "lifted"}}]})",
         "demo.json: /events/0/touch/phase: expected began, moved"},
        {R"({"events": [{"t": 2, "touch": {"id": -3, "x": 1, "y": 2, "phase": "began"}}]})",
         "demo.json: /events/0/touch/id: expected a whole number from 0"},
        {R"({"events": [{"t": 2, "acceleration": [1, 2]}]})", "demo.json: /events/0/acceleration: expected [x, y, z]"},
        {R"({"events": [{"t": 2, "mouseButton": 9, "down": true}]})",
         "demo.json: /events/0/mouseButton: expected a mouse"},
        {R"({"moves": []})", "demo.json: /events: expected an array of events"},
        {R"({"events": [)", "demo.json: "},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(InputScript::Parse(c.text, "demo.json", error).has_value()) << c.text;
        // rfind with position 0 can match at the start alone, so this is a prefix test. It lets a
        // row stop early, such as "expected began, moved", without listing the remaining choices.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
    }
}

TEST_F(InputScriptTest, EventsLandInTheFrameTheirGameTimeArrives) {
    // The release is written before the press on purpose: events must be played by their time, not
    // by their place in the text.
    Play(R"({"events": [{"t": 1.0, "key": "UpArrow", "down": false},
                        {"t": 0.5, "key": "UpArrow", "down": true}]})");
    int pressed = FramesUntil([] { return Input::GetKeyDown(KeyCode::UpArrow); });
    EXPECT_EQ(pressed, 30) << "frame 30 starts at 0.5 s";
    EXPECT_NEAR(Time::time, 0.5f, 1e-4f);
    EXPECT_TRUE(Input::GetKey(KeyCode::UpArrow));
    // The key also drives the axis bound to it, so the script goes through the same mapping as a
    // real key.
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 1);
    Step(1);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::UpArrow)) << "down for exactly one frame";
    EXPECT_TRUE(Input::GetKey(KeyCode::UpArrow));
    int released = FramesUntil([] { return Input::GetKeyUp(KeyCode::UpArrow); });
    // The second count starts after the extra Step, so the sum is the frame since the script
    // began: 30 + 1 + 29 = 60, which starts at 1.0 s.
    EXPECT_EQ(pressed + 1 + released, 60);
    EXPECT_FALSE(Input::GetKey(KeyCode::UpArrow));
    Step(1);
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::UpArrow));
    // Nothing is left to play once the release at 1.0 s, the later of the two events, has been
    // delivered.
    EXPECT_TRUE(Input::scriptFinished());
}

// A recording is what the player did at the keys, so it runs on while the game is paused: a script
// can pause the race and resume it again.
TEST_F(InputScriptTest, ScriptTimeRunsOnWhilePaused) {
    Play(R"({"events": [{"t": 0.1, "button": "Horn", "down": true},
                        {"t": 0.5, "button": "Horn", "down": false}]})");
    // With a scale of 0 Time::time stops, so the script can reach 0.1 s only if it counts time
    // that the scale does not touch.
    Time::timeScale = 0;
    EXPECT_EQ(FramesUntil([] { return Input::GetButtonDown("Horn"); }), 6) << "frame 6 starts at 0.1 s";
    EXPECT_EQ(Time::time, 0) << "the game itself stood still";
    EXPECT_GT(FramesUntil([] { return Input::GetButtonUp("Horn"); }), 0);
    EXPECT_TRUE(Input::scriptFinished());
    // timeScale is static and would otherwise stay 0 after this test.
    Time::timeScale = 1;
}

TEST_F(InputScriptTest, RecordedButtonsAndAxesHoldUntilChanged) {
    Play(R"({"events": [{"t": 0, "button": "Nitro", "down": true},
                        {"t": 0, "axis": "Horizontal", "value": -0.6},
                        {"t": 0.1, "button": "Nitro", "down": false},
                        {"t": 0.1, "axis": "Horizontal", "value": 0}]})");
    // Events at time 0 arrive in the first frame after Play, not during Play itself.
    Step(1);
    EXPECT_TRUE(Input::GetButtonDown("Nitro"));
    EXPECT_TRUE(Input::GetButton("Nitro"));
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.6f) << "recorded values are not smoothed again";
    // This reaches frame 5, at about 0.083 s, just before the next events. Nothing new has
    // arrived, so the button and the axis must still hold their recorded values, while the "down"
    // edge is gone.
    Step(4);
    EXPECT_FALSE(Input::GetButtonDown("Nitro"));
    EXPECT_TRUE(Input::GetButton("Nitro"));
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.6f);
    // Frame 6 starts at 0.1 s and brings the release and the axis value 0 together.
    Step(1);
    EXPECT_TRUE(Input::GetButtonUp("Nitro"));
    EXPECT_FALSE(Input::GetButton("Nitro"));
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);
}

TEST_F(InputScriptTest, KeysHeldTogetherAndTapsWithinAFrame) {
    Play(R"({"events": [{"t": 0, "key": "LeftArrow", "down": true}, {"t": 0, "key": "RightArrow", "down": true},
                        {"t": 0.2, "key": "Space", "down": true}, {"t": 0.2, "key": "Space", "down": false}]})");
    Step(1);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0) << "both directions cancel";
    // Shows that both arrows really are held, so the 0 above comes from -1 and +1 cancelling and
    // not from missing input.
    EXPECT_TRUE(Input::anyKey());
    int tapped = FramesUntil([] { return Input::GetKeyDown(KeyCode::Space); });
    // 0.2 s is frame 12, and one frame was already stepped above, which leaves 11.
    EXPECT_EQ(tapped, 11);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space)) << "a tap shorter than a frame is still seen";
    // Both edges are reported in the same frame, but the held state is what remains after the last
    // event, so it is already false.
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    EXPECT_TRUE(Input::GetButtonUp("Jump"));
}

TEST_F(InputScriptTest, RecordedTouchesGoThroughTheirPhases) {
    Play(R"({"events": [{"t": 0, "touch": {"id": 4, "x": 100, "y": 200, "phase": "began"}},
                        {"t": 0.05, "touch": {"id": 4, "x": 130, "y": 190, "phase": "moved"}},
                        {"t": 0.05, "touch": {"id": 7, "x": 500, "y": 50, "phase": "began"}},
                        {"t": 0.1, "touch": {"id": 4, "x": 130, "y": 190, "phase": "ended"}},
                        {"t": 0.1, "touch": {"id": 7, "x": 500, "y": 50, "phase": "canceled"}}]})");
    // Frame 1 has finger 4's start. The steps below go to frame 2, which has no event, frame 3 at
    // 0.05 s, frame 6 at 0.1 s and frame 7 after the end.
    Step(1);
    ASSERT_EQ(Input::touchCount(), 1);
    Touch first = Input::GetTouch(0);
    EXPECT_EQ(first.fingerId, 0) << "the script's ids name fingers; the game sees the lowest free id";
    EXPECT_EQ(first.phase, TouchPhase::Began);
    EXPECT_EQ(first.position, Vector2(100, 200));
    Step(1);
    // A finger that is down but has no event in this frame is reported as Stationary.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    Step(1);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is measured from the last position: 130 - 100 = 30 and 190 - 200 = -10.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(30, -10));
    // Finger 0 is still taken by the script's id 4, so the script's id 7 gets 1.
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    Step(3);
    // Ended and canceled touches still count in the frame that reports them and are gone one frame
    // later, so a game that polls can see the final phase.
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
    Step(1);
    EXPECT_EQ(Input::touchCount(), 0);
    // An index past the end gives a touch with finger id 0 and logs an error, so a careless caller
    // does not read outside the list.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Input.GetTouch: index 0 is out of bounds (0 touches)"));
}

// A recorded acceleration replaces the computed one until an event with null hands control back,
// after which the tilt keys count again.
TEST_F(InputScriptTest, RecordedTiltOverridesUntilGivenBack) {
    EXPECT_EQ(Input::acceleration(), Vector3(0, 0, -1)) << "level without a sensor or tilt keys";
    Play(R"({"events": [{"t": 0, "acceleration": [0.5, -0.2, -0.8]}, {"t": 0.1, "acceleration": null},
                        {"t": 0.1, "key": "Period", "down": true}]})");
    Step(1);
    EXPECT_EQ(Input::acceleration(), Vector3(0.5f, -0.2f, -0.8f));
    Step(4);
    EXPECT_EQ(Input::acceleration(), Vector3(0.5f, -0.2f, -0.8f));
    // The key goes down in frame 6 and this step ends at frame 20, so it has been held for 15
    // frames, or 0.25 s.
    Step(15);
    // The tilt keys ramp like an axis: 2 per second for a quarter of a second.
    EXPECT_NEAR(Input::acceleration().x, 0.5f, 0.04f);
    EXPECT_NEAR(Input::acceleration().magnitude(), 1, 1e-4f) << "still one g, only tilted";
}

TEST_F(InputScriptTest, ABadFileIsReportedAndIgnored) {
    TempDir folder;
    std::string path = folder.path() + "/demo.json";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before PlayScript reads it. The first event is valid and the second is not, which shows that
    // one bad event drops the whole script.
    std::ofstream(path) << R"({"events": [{"t": 0, "key": "Space", "down": true}, {"t": 1, "key": 5, "down": true}]})";
    EXPECT_FALSE(Input::PlayScript(path));
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, path + ": /events/1/key: expected a key name; the input script is ignored"));
    Step(2);
    EXPECT_FALSE(Input::GetKey(KeyCode::Space)) << "nothing of a bad file is played";

    EXPECT_FALSE(Input::PlayScript(folder.path() + "/missing.json"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "missing.json: cannot be read"));
}

// The press, the release and the direct GetButton query all use the unknown name, yet one error
// line is expected in total.
TEST_F(InputScriptTest, UnknownNamesInAScriptAreReportedOnce) {
    Play(R"({"events": [{"t": 0, "button": "Fly", "down": true}, {"t": 0.05, "button": "Fly", "down": false}]})");
    Step(5);
    EXPECT_FALSE(Input::GetButton("Fly"));
    std::vector<std::string> errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Input button Fly is not set up");
}

// A simulated race opens no input device; recorded input still reaches the axes, and the next boot
// opens the devices again.
class InputWithoutDevicesTest : public InputScriptTest {
protected:
    // The request must come before the base SetUp boots the engine, since that boot is what would
    // open the devices.
    void SetUp() override {
        Input::UseNoDevices();
        InputScriptTest::SetUp();
    }
};

TEST_F(InputWithoutDevicesTest, RecordedInputWorksAndTheNextBootOpensTheDevices) {
    EXPECT_FALSE(SdlInput::started());
    EXPECT_TRUE(Input::HasAxis("Vertical"));
    // These events name an axis and a button directly, so they need no key state from a device.
    Play(R"({"events": [{"t": 0, "axis": "Vertical", "value": 1}, {"t": 0, "button": "Nitro", "down": true}]})");
    Step(2);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1);
    EXPECT_TRUE(Input::GetButton("Nitro"));

    // Reboots by hand inside the test. Calling the base SetUp by its qualified name skips the
    // override above, so UseNoDevices is not asked for again, and the next check shows that the
    // request lasted for one boot.
    InputScriptTest::TearDown();
    InputScriptTest::SetUp();
    EXPECT_TRUE(SdlInput::started()) << "SDL's event queue needs no display";
}

}  // namespace
