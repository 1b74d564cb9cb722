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
    float t = Time::time + after;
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
