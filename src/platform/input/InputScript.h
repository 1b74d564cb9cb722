#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/input/KeyCode.h"
#include "platform/input/Touch.h"

// Recorded input: timed events replayed at their unscaled time (a pause does
// not hold them back, so a script can resume what it paused), so demos and
// tests play the same way on every run.
//
// {"events": [
//   {"t": 1.0, "key": "UpArrow", "down": true},
//   {"t": 1.2, "axis": "Horizontal", "value": -1},         held until the next value
//   {"t": 1.5, "button": "Jump", "down": true},
//   {"t": 2.0, "touch": {"id": 0, "x": 100, "y": 200, "phase": "began"}},
//   {"t": 2.5, "mouse": {"x": 640, "y": 360}},
//   {"t": 2.6, "mouseButton": 0, "down": true},
//   {"t": 3.0, "acceleration": [0.3, 0, -0.95]}            null gives the tilt back to the device
// ]}
//
// Times are game seconds from the start; events of equal time apply in
// file order. Positions are screen pixels from the bottom-left corner.
class InputScript {
public:
    enum class Kind { Key, Button, Axis, Touch, Mouse, MouseButton, Acceleration };

    struct Event {
        float t = 0;
        Kind kind = Kind::Key;
        KeyCode key = KeyCode::None;
        std::string name;  // button or axis
        bool down = false;
        float value = 0;
        int touchId = 0;
        Vector2 position;
        TouchPhase phase = TouchPhase::Began;
        int mouseButton = 0;
        std::optional<Vector3> acceleration;
    };

    // Nothing, with `error` set to "<file>: <member>: <problem>", for a bad script.
    static std::optional<InputScript> Parse(std::string_view text, const std::string& file, std::string& error);
    static std::optional<InputScript> Load(const std::string& path, std::string& error);

    // The events due by `time` that have not been taken yet, in order.
    std::vector<Event> TakeDue(float time);
    bool finished() const { return next_ >= events_.size(); }
    const std::vector<Event>& events() const { return events_; }
    const std::string& file() const { return file_; }

private:
    std::string file_;
    std::vector<Event> events_;
    size_t next_ = 0;
};
