#pragma once

#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"

// Plays key presses (key names as in input scripts) from `after` seconds on, one every `gap` seconds, each
// held for a tenth of a second. Returns the game time by which the last one is done.
inline float PressKeys(const std::vector<std::string>& keys, float after = 0.1f, float gap = 0.3f) {
    std::string events;
    float t = Time::unscaledTime + after;
    for (const std::string& key : keys) {
        if (!events.empty()) events += ",";
        events += R"({"t": )" + std::to_string(t) + R"(, "key": ")" + key + R"(", "down": true},)";
        events += R"({"t": )" + std::to_string(t + 0.1f) + R"(, "key": ")" + key + R"(", "down": false})";
        t += gap;
    }
    std::string error;
    auto script = InputScript::Parse(R"({"events": [)" + events + "]}", "keys", error);
    if (script) Input::PlayScript(std::move(*script));
    return t;
}

// Moves the mouse onto the middle of each rectangle in turn and clicks it, one every `gap` seconds from
// `after` on. Returns the game time by which the last click is done.
inline float ClickAt(const std::vector<Vector2>& points, float after = 0.1f, float gap = 0.3f) {
    std::string events;
    float t = Time::unscaledTime + after;
    for (const Vector2& point : points) {
        if (!events.empty()) events += ",";
        events += R"({"t": )" + std::to_string(t) + R"(, "mouse": {"x": )" + std::to_string(point.x) + R"(, "y": )" +
                  std::to_string(point.y) + "}},";
        events += R"({"t": )" + std::to_string(t + 0.05f) + R"(, "mouseButton": 0, "down": true},)";
        events += R"({"t": )" + std::to_string(t + 0.15f) + R"(, "mouseButton": 0, "down": false})";
        t += gap;
    }
    std::string error;
    auto script = InputScript::Parse(R"({"events": [)" + events + "]}", "clicks", error);
    if (script) Input::PlayScript(std::move(*script));
    return t;
}
