/*
 * Tests the axis arithmetic by itself, without the engine or SDL. An axis is built from settings,
 * gets one hand-made drive and a time step per Update, and is then asked for its value, raw value
 * or button state. It remembers its value between updates, so the order and number of updates
 * matter to the expected figures. The last test covers reading axes from JSON, where a bad entry
 * is dropped with a message and the good ones stay.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/InputAxis.h"
#include "platform/json/JsonValue.h"

namespace {

// A tenth of a second keeps the sums easy: a sensitivity of 2 per second moves the value by 0.2 a
// frame, a gravity of 5 lets it fall by 0.5.
constexpr float kFrame = 0.1f;

InputAxis::Settings Tuned(float gravity, float sensitivity, bool snap = false, bool invert = false) {
    InputAxis::Settings settings;
    settings.name = "Test";
    settings.gravity = gravity;
    settings.sensitivity = sensitivity;
    settings.snap = snap;
    settings.invert = invert;
    return settings;
}

// A negative key moves the axis but does not count as holding its button. The pressed and released
// flags are left alone, so this drive suits tests of the value and not of down and up.
InputAxis::Drive Keys(float digital) {
    InputAxis::Drive drive;
    drive.digital = digital;
    drive.held = digital > 0;
    return drive;
}

// One frame of key input per character: '+' positive held, '-' negative held, '.' none.
std::vector<float> Play(InputAxis& axis, const std::string& frames) {
    // The axis is the caller's and keeps its state, so each result builds on the frame before.
    // There is one value per character.
    std::vector<float> values;
    for (char c : frames) {
        axis.Update(Keys(c == '+' ? 1.0f : c == '-' ? -1.0f : 0.0f), kFrame);
        values.push_back(axis.value());
    }
    return values;
}

TEST(InputAxisTest, KeysAreSmoothedBySensitivityGravitySnapAndInvert) {
    struct Case {
        const char* what;
        InputAxis::Settings settings;
        std::string frames;
        std::vector<float> expected;
    };
    // The value stops at 1 on the way up, even when sensitivity 1000 would add 100 in a frame, and
    // at 0 on the way down. Snap shows in the third frame of "++--": from 1 the value drops to 0
    // and moves on by 0.5 within the same frame, giving -0.5, where without snap it comes to 0.5.
    const Case cases[] = {
        {"rises at sensitivity per second", Tuned(3, 2), "+++++++", {0.2f, 0.4f, 0.6f, 0.8f, 1, 1, 1}},
        {"falls back at gravity per second", Tuned(5, 1000), "+....", {1, 0.5f, 0, 0, 0}},
        {"no gravity holds the value", Tuned(0, 2), "++...", {0.2f, 0.4f, 0.4f, 0.4f, 0.4f}},
        {"reversing without snap passes through", Tuned(3, 5), "++--", {0.5f, 1, 0.5f, 0}},
        {"reversing with snap jumps to zero first", Tuned(3, 5, true), "++--", {0.5f, 1, -0.5f, -1}},
        {"invert flips the direction", Tuned(3, 5, false, true), "++", {-0.5f, -1}},
    };
    for (const Case& c : cases) {
        InputAxis axis(c.settings);
        std::vector<float> values = Play(axis, c.frames);
        // Stops the test on a mismatch, because the loop below uses the same index for both lists.
        ASSERT_EQ(values.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.expected[i], 1e-5f) << c.what << ", frame " << i;
    }
}

TEST(InputAxisTest, RawSkipsTheSmoothingAndAnalogWinsWhenStronger) {
    InputAxis axis(Tuned(3, 3));
    axis.Update(Keys(1), kFrame);
    EXPECT_NEAR(axis.value(), 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(axis.raw(), 1);

    // No key is held in this drive, so the 0.3 from the keys falls by 3 * 0.1 to 0 while the stick
    // stands at -0.8.
    InputAxis::Drive stick;
    stick.analog = -0.8f;
    axis.Update(stick, kFrame);
    EXPECT_FLOAT_EQ(axis.value(), -0.8f) << "a stick further out than the fading keys wins";
    EXPECT_FLOAT_EQ(axis.raw(), -0.8f);

    // The keys' own value climbs from 0 to 0.3 and beats the stick's 0.1. Had the smoothing
    // carried on from the stick's -0.8, the result would be -0.5, so the two are kept apart.
    stick.digital = 1;
    stick.analog = 0.1f;
    axis.Update(stick, kFrame);
    EXPECT_NEAR(axis.value(), 0.3f, 1e-6f) << "and the keys win when they are";
    EXPECT_FLOAT_EQ(axis.raw(), 1);

    // Without the reset the next update would go on from 0.3 and reach 0.6.
    axis.Reset();
    EXPECT_FLOAT_EQ(axis.value(), 0);
    axis.Update(Keys(1), kFrame);
    EXPECT_NEAR(axis.value(), 0.3f, 1e-6f) << "smoothing starts again from rest";
}

TEST(InputAxisTest, DeadZoneZeroesTheCentreAndRescalesTheRest) {
    struct Case {
        float in, dead, out;
    };
    // Past the dead zone the rest is stretched to reach 1 again: 0.595 becomes 0.405 / 0.81 = 0.5.
    // The edge itself, -0.19 here, still reads 0. With a dead zone of 1 there is nothing left to
    // stretch, and the result must be 0 and not a division by zero.
    for (Case c : {Case{0.1f, 0.19f, 0}, Case{-0.19f, 0.19f, 0}, Case{0.595f, 0.19f, 0.5f}, Case{-1, 0.19f, -1},
                   Case{1, 0, 1}, Case{0.3f, 0, 0.3f}, Case{0.99f, 1, 0}}) {
        EXPECT_NEAR(InputAxis::ApplyDeadZone(c.in, c.dead), c.out, 1e-5f) << c.in << " with dead " << c.dead;
    }
}

TEST(InputAxisTest, ButtonDownAndUpFollowThePressesOfTheFrame) {
    InputAxis button(Tuned(1000, 1000));
    InputAxis::Drive press;
    press.digital = 1;
    press.held = true;
    press.pressed = true;
    button.Update(press, kFrame);
    EXPECT_TRUE(button.held());
    EXPECT_TRUE(button.down());
    EXPECT_FALSE(button.up());

    InputAxis::Drive hold = press;
    hold.pressed = false;
    button.Update(hold, kFrame);
    EXPECT_TRUE(button.held());
    EXPECT_FALSE(button.down());

    InputAxis::Drive release;
    release.released = true;
    button.Update(release, kFrame);
    EXPECT_FALSE(button.held());
    EXPECT_TRUE(button.up());

    InputAxis::Drive tap;  // pressed and let go between two frames
    tap.pressed = true;
    tap.released = true;
    // Held is false at the end of such a frame, so the tap shows through down and up alone, both
    // in the same frame.
    button.Update(tap, kFrame);
    EXPECT_FALSE(button.held());
    EXPECT_TRUE(button.down());
    EXPECT_TRUE(button.up());
}

TEST(InputAxisTest, BadEntriesAreLeftOutWithTheFileAndMember) {
    // Two of the nine entries survive, Good and Mouse. The second Good is the one dropped, so the
    // first keeps its RightArrow. Each of the others carries a single mistake, which ties each
    // message to one rule.
    JsonValue::ParseResult parsed = JsonValue::Parse(R"({"axes": [
        {"name": "Good", "positive": "RightArrow", "gamepad": {"axis": "leftx", "button": "a"}, "dead": 0.2},
        {"name": "BadKey", "positive": "Rightarrow2"},
        {"name": "BadPad", "gamepad": {"axis": "wheel"}},
        {"positive": "A"},
        {"name": "Good", "positive": "B"},
        {"name": "Typo", "sensitivty": 3},
        {"name": "DeadTooBig", "dead": 2},
        {"name": "Mouse", "mouse": "x", "invert": true},
        {"name": "Heavy", "gravity": 5000}
    ]})");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    std::vector<std::string> errors;
    std::vector<InputAxis> axes = InputAxis::ReadAll(parsed.value, "input.json", errors);
    ASSERT_EQ(axes.size(), 2u);
    EXPECT_EQ(axes[0].name(), "Good");
    EXPECT_EQ(axes[0].settings().positive, KeyCode::RightArrow);
    EXPECT_EQ(axes[0].settings().padAxis, GamepadAxis::LeftX);
    EXPECT_EQ(axes[0].settings().padButton, GamepadButton::A);
    EXPECT_FLOAT_EQ(axes[0].settings().dead, 0.2f);
    EXPECT_EQ(axes[1].settings().mouse, InputAxis::MouseAxis::X);
    EXPECT_TRUE(axes[1].settings().invert);

    // The numbers in the paths are places in the file, counted from 0 with dropped entries
    // included, and the messages come in file order. Heavy, the ninth entry, is therefore /axes/8.
    const std::vector<std::string> expected = {
        "input.json: /axes/1/positive: unknown key 'Rightarrow2'",
        "input.json: /axes/2/gamepad/axis: expected a pad axis",
        "input.json: /axes/3/name: every axis needs a name",
        "input.json: /axes/4/name: a second axis named 'Good'",
        "input.json: /axes/5/sensitivty: unknown field 'sensitivty' of Axis",
        "input.json: /axes/6/dead: expected a number from 0 to 1, found 2",
        "input.json: /axes/8/gravity: expected a number from 0 to 1000 per second, found 5000",
    };
    ASSERT_EQ(errors.size(), expected.size());
    // Compares the beginning of each message, so a message may say more after the expected text.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(errors[i].rfind(expected[i], 0), 0u) << errors[i];
}

}  // namespace
