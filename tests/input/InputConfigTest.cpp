/*
 * Holds the shipped input.json to what the game relies on. Names are checked on the running Input,
 * while keys and pad bindings are checked on entries that Shipped reads afresh from the file and
 * Find picks out by name. The last test feeds Input unusable settings, which replace the axes it
 * had, and checks what is logged and what is left.
 */
#include <set>
#include <string>

#include "platform/input/Input.h"
#include "platform/input/InputAxis.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/Assets.h"
#include "support/EngineTest.h"

namespace {

class InputConfigTest : public EngineTest {
protected:
    // The shipped file's entries, read again for their settings.
    std::vector<InputAxis> Shipped() {
        // If the file cannot be read, the failure is recorded and an empty object is parsed in its
        // place, so the helper still returns a list.
        std::optional<std::string> text = Assets::ReadText(Assets::Path("input.json"));
        EXPECT_TRUE(text.has_value());
        std::vector<std::string> errors;
        std::vector<InputAxis> axes =
            InputAxis::ReadAll(JsonValue::Parse(text.value_or("{}")).value, "input.json", errors);
        // gtest evaluates the streamed message when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(errors.empty()) << errors.front();
        return axes;
    }
    // The pointer leads into the caller's vector and is good as long as that vector lives
    // unchanged. A name that is not there gives null.
    const InputAxis::Settings* Find(const std::vector<InputAxis>& axes, const std::string& name) {
        for (const InputAxis& axis : axes)
            if (axis.name() == name) return &axis.settings();
        return nullptr;
    }
};

TEST_F(InputConfigTest, EveryNameThePlayerInputReadsIsSetUp) {
    for (const char* name : {"Vertical",
                             "Horizontal",
                             "Jump",
                             "Mouse X",
                             "Mouse Y",
                             "RT",
                             "LT",
                             "LeftAnalogHorizontal",
                             "LeftAnalogVertical",
                             "Triggers",
                             "RightAnalogHorizontal",
                             "RightAnalogVertical",
                             "A",
                             "B",
                             "Y",
                             "Start",
                             "Back",
                             "LB",
                             "RB",
                             "RightAnalogueClick",
                             "Submit",
                             "Cancel",
                             "Pause",
                             "Horn",
                             "Nitro",
                             "Handbrake",
                             "SwitchCamera",
                             "Respawn",
                             "Tilt"})
        EXPECT_TRUE(Input::HasAxis(name)) << name;
    // A dropped entry is reported with the file's name in front, so a line that mentions
    // input.json, at whatever level, means that something in the file was refused.
    for (const LogCapture::Line& line : log.lines())
        EXPECT_EQ(line.text.find("input.json"), std::string::npos) << line.text;
}

TEST_F(InputConfigTest, KeyboardAndPadDefaults) {
    std::vector<InputAxis> axes = Shipped();
    // None and nullopt are expectations too: a key or pad control added to a slot listed as empty
    // fails the test.
    struct Case {
        const char* name;
        KeyCode positive, negative;
        std::optional<GamepadAxis> padAxis;
        std::optional<GamepadButton> padButton;
    };
    // Some controls serve several names. The up arrow drives Vertical and RT, Escape is Start and
    // Cancel, pad A is A and Submit, pad B is Jump and Cancel. Each entry has its own binding, so
    // moving a control means changing it under each name that uses it.
    const Case cases[] = {
        {"Vertical", KeyCode::UpArrow, KeyCode::DownArrow, GamepadAxis::LeftY, GamepadButton::DpadUp},
        {"Horizontal", KeyCode::RightArrow, KeyCode::LeftArrow, GamepadAxis::LeftX, GamepadButton::DpadRight},
        {"Jump", KeyCode::Space, KeyCode::None, std::nullopt, GamepadButton::B},
        {"RT", KeyCode::UpArrow, KeyCode::None, GamepadAxis::RightTrigger, std::nullopt},
        {"LT", KeyCode::DownArrow, KeyCode::None, GamepadAxis::LeftTrigger, std::nullopt},
        {"A", KeyCode::LeftShift, KeyCode::None, std::nullopt, GamepadButton::A},
        {"Start", KeyCode::Escape, KeyCode::None, std::nullopt, GamepadButton::Start},
        {"RightAnalogueClick", KeyCode::C, KeyCode::None, std::nullopt, GamepadButton::RightStick},
        {"Submit", KeyCode::Return, KeyCode::None, std::nullopt, GamepadButton::A},
        {"Cancel", KeyCode::Escape, KeyCode::None, std::nullopt, GamepadButton::B},
    };
    for (const Case& c : cases) {
        const InputAxis::Settings* settings = Find(axes, c.name);
        // A missing entry ends the test here, before the null pointer is followed.
        ASSERT_NE(settings, nullptr) << c.name;
        EXPECT_EQ(settings->positive, c.positive) << c.name;
        EXPECT_EQ(settings->negative, c.negative) << c.name;
        EXPECT_EQ(settings->padAxis, c.padAxis) << c.name;
        EXPECT_EQ(settings->padButton, c.padButton) << c.name;
    }
    EXPECT_EQ(Find(axes, "Mouse X")->mouse, InputAxis::MouseAxis::X);
    EXPECT_EQ(Find(axes, "Mouse Y")->mouse, InputAxis::MouseAxis::Y);
    // The left trigger is the negative side of this axis, so pulling it alone reads as -1 and the
    // right one as 1.
    EXPECT_EQ(Find(axes, "Triggers")->padNegativeAxis, GamepadAxis::LeftTrigger);
}

// The game takes any movement on these as a pad being in use, so a key on
// one would flip the game to pad controls while the player types.
TEST_F(InputConfigTest, PadDetectionAxesHaveNoKeys) {
    std::vector<InputAxis> axes = Shipped();
    for (const char* name :
         {"LeftAnalogHorizontal", "LeftAnalogVertical", "Triggers", "RightAnalogHorizontal", "RightAnalogVertical"}) {
        const InputAxis::Settings* settings = Find(axes, name);
        ASSERT_NE(settings, nullptr) << name;
        // An entry with nothing bound to it would pass the checks below, so the pad axis has to be
        // there.
        EXPECT_TRUE(settings->padAxis.has_value()) << name;
        // The alternative keys count as well, since a key in one of those slots would move the
        // axis just the same.
        for (KeyCode key : {settings->positive, settings->negative, settings->altPositive, settings->altNegative})
            EXPECT_EQ(key, KeyCode::None) << name;
        EXPECT_EQ(settings->mouse, InputAxis::MouseAxis::None) << name;
    }
}

TEST_F(InputConfigTest, ABrokenFileIsReportedAndLeavesNoAxes) {
    // The text breaks off inside the list, so it is not JSON at all. Nothing can be saved from it,
    // and the axes loaded earlier are gone too.
    EXPECT_FALSE(Input::LoadAxesFromText(R"({"axes": [)", "custom.json"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "custom.json: "));
    EXPECT_TRUE(Input::axisNames().empty());
    EXPECT_FALSE(Input::LoadAxes("/nonexistent/input.json"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "/nonexistent/input.json: cannot be read"));

    // False means that something was refused, not that nothing was loaded. The 1 given for snap is
    // a number and not true or false, so the second entry goes, while Fine, which has nothing but
    // a name, is kept and usable.
    EXPECT_FALSE(
        Input::LoadAxesFromText(R"({"axes": [{"name": "Fine"}, {"name": "Broken", "snap": 1}]})", "custom.json"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "custom.json: /axes/1/snap: expected true or false"));
    EXPECT_EQ(Input::axisNames(), std::vector<std::string>{"Fine"});
}

}  // namespace
