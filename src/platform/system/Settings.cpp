#include "platform/system/Settings.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/core/Log.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/Assets.h"

namespace {

JsonValue& Values() {
    static JsonValue values = JsonValue::MakeObject();
    return values;
}

bool Merge(const std::string& path, bool required) {
    if (!required && !std::filesystem::exists(path)) return true;
    auto text = Assets::ReadText(path);
    if (!text) {
        Log::Error(path + ": cannot read the settings file");
        return false;
    }
    auto parsed = JsonValue::Parse(*text);
    if (!parsed.ok || !parsed.value.isObject()) {
        Log::Error(path + ": " + (parsed.ok ? "expected an object of settings" : parsed.Message()) +
                   "; its settings are ignored");
        return false;
    }
    for (const auto& [key, value] : parsed.value.members()) Values().Set(key, value);
    return true;
}

}  // namespace

void Settings::Load(const std::string& defaultsPath, const std::string& userPath) {
    Values() = JsonValue::MakeObject();
    Merge(defaultsPath, true);
    if (!userPath.empty()) Merge(userPath, false);
}

bool Settings::ApplyOverride(std::string_view assignment, std::string* error) {
    size_t equals = assignment.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        if (error) *error = "expected key=value, got '" + std::string(assignment) + "'";
        return false;
    }
    std::string_view key = assignment.substr(0, equals);
    std::string_view text = assignment.substr(equals + 1);
    if (!Has(key)) Log::Warning("--set " + std::string(key) + ": not a known setting");
    auto parsed = JsonValue::Parse(text);
    Set(key, parsed.ok ? parsed.value : JsonValue(text));
    return true;
}

void Settings::Set(std::string_view key, const JsonValue& value) { Values().Set(key, value); }

void Settings::Clear() { Values() = JsonValue::MakeObject(); }

bool Settings::Has(std::string_view key) { return Values().Has(key); }

std::string Settings::GetString(std::string_view key, const std::string& fallback) {
    const JsonValue* value = Values().Find(key);
    if (!value || value->isNull()) return fallback;
    return value->isString() ? value->asString() : value->Dump();
}

int Settings::GetInt(std::string_view key, int fallback) {
    const JsonValue* value = Values().Find(key);
    if (!value || !value->isNumber()) return fallback;
    return static_cast<int>(std::lround(value->asDouble()));
}

float Settings::GetFloat(std::string_view key, float fallback) {
    const JsonValue* value = Values().Find(key);
    if (!value || !value->isNumber()) return fallback;
    // Beyond the float range the conversion is undefined; the nearest float is the infinity.
    double number = value->asDouble();
    if (std::fabs(number) > std::numeric_limits<float>::max())
        return number > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(number);
}

bool Settings::GetBool(std::string_view key, bool fallback) {
    const JsonValue* value = Values().Find(key);
    return value && value->isBool() ? value->asBool() : fallback;
}
