#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/input/Gamepad.h"
#include "platform/input/KeyCode.h"

class JsonValue;

// One named axis or button of input.json and its value from frame to
// frame. Keys and pad buttons drive it digitally and are smoothed: the
// value moves towards the pressed direction at `sensitivity` per second and
// back to 0 at `gravity` per second, jumping to 0 first when `snap` is set
// and the opposite direction is pressed. Sticks, triggers, the mouse and
// recorded input drive it directly: stick and trigger values inside `dead`
// read 0 and the rest is rescaled to reach 1; mouse motion is multiplied by
// `sensitivity`. Whichever drive is further from 0 wins; `invert` flips all.
class InputAxis {
public:
    enum class MouseAxis { None, X, Y, Wheel };

    struct Settings {
        std::string name;
        std::string description;
        KeyCode positive = KeyCode::None;
        KeyCode negative = KeyCode::None;
        KeyCode altPositive = KeyCode::None;
        KeyCode altNegative = KeyCode::None;
        std::optional<GamepadAxis> padAxis;
        std::optional<GamepadAxis> padNegativeAxis;  // subtracted from padAxis: one trigger against the other
        bool padInvert = false;                      // pad sticks read up as negative
        std::optional<GamepadButton> padButton;
        std::optional<GamepadButton> padNegativeButton;
        MouseAxis mouse = MouseAxis::None;
        float gravity = 3;
        float sensitivity = 3;
        float dead = 0.001f;
        bool snap = false;
        bool invert = false;
    };

    // What the devices say in one frame, before smoothing and inversion.
    struct Drive {
        float digital = 0;      // -1, 0 or 1
        float analog = 0;       // after the dead zone
        bool held = false;      // a positive key or button is down
        bool pressed = false;   // one went down this frame
        bool released = false;  // one went up this frame
    };

    explicit InputAxis(Settings settings) : settings_(std::move(settings)) {}

    const Settings& settings() const { return settings_; }
    const std::string& name() const { return settings_.name; }

    void Update(const Drive& drive, float deltaTime);
    // Back to rest: the smoothed value restarts from 0.
    void Reset();

    float value() const { return value_; }
    float raw() const { return raw_; }
    bool held() const { return held_; }
    bool down() const { return down_; }
    bool up() const { return up_; }

    static float ApplyDeadZone(float value, float dead);

    // The "axes" array of input.json. A bad entry is left out, with one line
    // in `errors` naming the file and the member that is wrong.
    static std::vector<InputAxis> ReadAll(const JsonValue& document, const std::string& file,
                                          std::vector<std::string>& errors);

private:
    Settings settings_;
    float smoothed_ = 0;
    float value_ = 0;
    float raw_ = 0;
    bool held_ = false;
    bool down_ = false;
    bool up_ = false;
};
