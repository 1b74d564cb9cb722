#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

class JsonValue;

// What one setting may hold. Every layer's value is checked against it when it is read; a value that does
// not fit is reported in one line and the layer below stays in force.
struct SettingDecl {
    enum class Kind { Bool, Int, Number, Text, Choice };
    std::string key;
    Kind kind = Kind::Text;
    double low = -std::numeric_limits<double>::infinity();  // Int and Number
    double high = std::numeric_limits<double>::infinity();
    std::vector<std::string> choices;  // Choice: one of these texts, or its index 0..n-1 with byIndex
    bool byIndex = true;
    bool nullable = false;              // null: not set
    std::string whenUnset;              // what applies while no layer sets it ("the scene's choice stays")
    std::string placeholder = "VALUE";  // for --help: "raceTrack=N"
    std::string help;                   // one line for --help
    std::string unit;                   // appended to the range in texts: "from 1 to 600000 ms"

    // "a whole number from 0 to 4", "true or false", "easy, medium or hard (or 0 to 2)".
    std::string Describe() const;
    // Whether `value` fits; `value` as written by the JSON parser (text that is not JSON is a string).
    bool Accepts(const JsonValue& value) const;
};

// The game's settings: assets/settings.json, then the player's own
// settings.json over it, then --set key=value over both.
class Settings {
public:
    // Loads the defaults and, when it exists, the user's file. A bad file is
    // logged and skipped; the other layers still apply. A member that does not
    // fit its declaration is reported and skipped; an undeclared one is
    // reported and kept.
    static void Load(const std::string& defaultsPath, const std::string& userPath);
    // "key=value": the value is read as JSON when it parses, else as text.
    // False (with the reason) for text without '='. A value that does not fit
    // the key's declaration is reported and not applied (still true).
    static bool ApplyOverride(std::string_view assignment, std::string* error = nullptr);
    // Unchecked: for code that knows what it sets.
    static void Set(std::string_view key, const JsonValue& value);
    static void Clear();

    // Declares a setting (again: replaces the earlier declaration). The engine's own
    // are declared from the start; the game declares its own before the engine boots.
    static void Declare(SettingDecl decl);
    static const SettingDecl* Find(std::string_view key);
    static const std::vector<SettingDecl>& declared();
    // Every declared setting with a help line, one per line, for --help.
    static std::string HelpText();

    static bool Has(std::string_view key);
    static std::string GetString(std::string_view key, const std::string& fallback = "");
    static int GetInt(std::string_view key, int fallback = 0);
    static float GetFloat(std::string_view key, float fallback = 0);
    static bool GetBool(std::string_view key, bool fallback = false);
};
