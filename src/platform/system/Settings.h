#pragma once

#include <string>
#include <string_view>

class JsonValue;

// The game's settings: assets/settings.json, then the player's own
// settings.json over it, then --set key=value over both.
class Settings {
public:
    // Loads the defaults and, when it exists, the user's file. A bad file is
    // logged and skipped; the other layers still apply.
    static void Load(const std::string& defaultsPath, const std::string& userPath);
    // "key=value": the value is read as JSON when it parses, else as text.
    // False (with the reason) for text without '='.
    static bool ApplyOverride(std::string_view assignment, std::string* error = nullptr);
    static void Set(std::string_view key, const JsonValue& value);
    static void Clear();

    static bool Has(std::string_view key);
    static std::string GetString(std::string_view key, const std::string& fallback = "");
    static int GetInt(std::string_view key, int fallback = 0);
    static float GetFloat(std::string_view key, float fallback = 0);
    static bool GetBool(std::string_view key, bool fallback = false);
};
