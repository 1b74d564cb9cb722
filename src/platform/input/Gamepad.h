#pragma once

#include <optional>
#include <string_view>

#include "platform/input/KeyCode.h"

// The controls of a standard game controller, in SDL's order, named as
// SDL's controller database names them ("leftx", "righttrigger", "a",
// "dpup"). input.json binds axes to these names.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
enum class GamepadButton {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Misc1,
    Paddle1,
    Paddle2,
    Paddle3,
    Paddle4,
    Touchpad,
    Count
};

class Gamepad {
public:
    static constexpr int kAxisCount = static_cast<int>(GamepadAxis::Count);
    static constexpr int kButtonCount = static_cast<int>(GamepadButton::Count);

    static std::string_view AxisName(GamepadAxis axis);
    static std::string_view ButtonName(GamepadButton button);
    static std::optional<GamepadAxis> AxisFromName(std::string_view name);
    static std::optional<GamepadButton> ButtonFromName(std::string_view name);
    // The JoystickButton key a pad button also presses, or None for the
    // touchpad (pads have more buttons than there are joystick key codes).
    static KeyCode KeyFor(GamepadButton button);
};
