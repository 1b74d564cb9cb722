/*
 * Translates pad axes and buttons to and from their text names, and pad buttons to joystick key
 * codes. Each translation uses a table indexed by the enum's numeric value, so the tables and the
 * enums in Gamepad.h must change together.
 */
#include "platform/input/Gamepad.h"

namespace {

constexpr std::string_view kAxisNames[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
constexpr std::string_view kButtonNames[] = {"a",
                                             "b",
                                             "x",
                                             "y",
                                             "back",
                                             "guide",
                                             "start",
                                             "leftstick",
                                             "rightstick",
                                             "leftshoulder",
                                             "rightshoulder",
                                             "dpup",
                                             "dpdown",
                                             "dpleft",
                                             "dpright",
                                             "misc1",
                                             "paddle1",
                                             "paddle2",
                                             "paddle3",
                                             "paddle4",
                                             "touchpad"};
// These checks catch a missing or extra entry but not a swapped one; the order has to be kept by
// hand.
static_assert(std::size(kAxisNames) == Gamepad::kAxisCount);
static_assert(std::size(kButtonNames) == Gamepad::kButtonCount);

// The usual pad numbering: face buttons, shoulders, Back, Start, sticks.
constexpr int kJoystickIndex[] = {0, 1, 2, 3, 6, 10, 7, 8, 9, 4, 5, 11, 12, 13, 14, 15, 16, 17, 18, 19, -1};
// The table is indexed by GamepadButton: Back has the value 4 and maps to 6, while LeftShoulder
// has the value 9 and maps to 4. The last entry, -1, leaves the touchpad without a key.
static_assert(std::size(kJoystickIndex) == Gamepad::kButtonCount);

}  // namespace

// Count is no valid argument here or in ButtonName, as it would index one past the end of the
// table.
std::string_view Gamepad::AxisName(GamepadAxis axis) { return kAxisNames[static_cast<int>(axis)]; }

std::string_view Gamepad::ButtonName(GamepadButton button) { return kButtonNames[static_cast<int>(button)]; }

// The match is exact, case included: "leftx" is found and "LeftX" gives nullopt.
std::optional<GamepadAxis> Gamepad::AxisFromName(std::string_view name) {
    for (int i = 0; i < kAxisCount; ++i)
        if (kAxisNames[i] == name) return static_cast<GamepadAxis>(i);
    return std::nullopt;
}

std::optional<GamepadButton> Gamepad::ButtonFromName(std::string_view name) {
    for (int i = 0; i < kButtonCount; ++i)
        if (kButtonNames[i] == name) return static_cast<GamepadButton>(i);
    return std::nullopt;
}

KeyCode Gamepad::KeyFor(GamepadButton button) {
    int index = kJoystickIndex[static_cast<int>(button)];
    return index < 0 ? KeyCode::None : JoystickButton(index);
}
