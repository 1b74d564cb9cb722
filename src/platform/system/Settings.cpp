/*
 * Holds the settings as one shared JSON object, filled in layers: the defaults file, then the
 * user's file, then single key=value overrides, each replacing what came before. Values from these
 * layers are checked against a shared list of declarations, which the game can extend; a value
 * that does not fit is reported and the earlier one stays. Declarations have to be in place before
 * the layers are applied, since stored values are not checked again. The getters convert on
 * reading and return the caller's fallback when the type does not suit.
 */
#include "platform/system/Settings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/core/Log.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/Assets.h"

namespace {

// Built on first use, so it can be reached from other static initialisers whatever their order.
JsonValue& Values() {
    static JsonValue values = JsonValue::MakeObject();
    return values;
}

// Texts are assigned as strings: GCC 12 takes a literal assigned here for an overlapping copy (-Wrestrict).
SettingDecl Whole(std::string key, double low, double high, std::string unit, std::string help) {
    // Both bounds are inclusive and take part in the check as well as in the message; the unit
    // appears only in texts.
    SettingDecl decl;
    decl.key = std::move(key);
    decl.kind = SettingDecl::Kind::Int;
    decl.low = low;
    decl.high = high;
    decl.unit = std::move(unit);
    decl.placeholder = std::string("N");
    decl.help = std::move(help);
    decl.whenUnset = std::string("keeping the default");
    return decl;
}

SettingDecl Flag(std::string key, std::string help) {
    SettingDecl decl;
    decl.key = std::move(key);
    decl.kind = SettingDecl::Kind::Bool;
    decl.placeholder = std::string("true|false");
    decl.help = std::move(help);
    decl.whenUnset = std::string("keeping the default");
    return decl;
}

SettingDecl Text(std::string key, std::string placeholder, std::string help) {
    SettingDecl decl;
    decl.key = std::move(key);
    decl.kind = SettingDecl::Kind::Text;
    decl.placeholder = std::move(placeholder);
    decl.help = std::move(help);
    decl.whenUnset = std::string("keeping the default");
    return decl;
}

// An infinite bound lets every finite number through on that side and is left out of the
// description.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// The engine's own settings. Windows larger than the display or the GPU allows are shrunk when opened.
std::vector<SettingDecl>& Declarations() {
    // The order here is the order of the help text; settings declared later follow at the end.
    static std::vector<SettingDecl> decls = {
        Whole("windowWidth", 64, 65535, "", "width of the window (and of offscreen frames) in pixels"),
        Whole("windowHeight", 64, 65535, "", "height of the window (and of offscreen frames) in pixels"),
        Flag("fullscreen", "start in full screen (F11 switches)"),
        Flag("vsync", "wait for the display's refresh between frames"),
        Whole("httpConnectTimeoutMs", 1, kNoLimit, "ms", "time allowed to connect to a server"),
        Whole("httpTimeoutMs", 1, kNoLimit, "ms", "time allowed for a whole download"),
        Whole("httpMaxBodyBytes", 0, kNoLimit, "bytes", "largest download, also once unpacked"),
        Text("debugDraw", "LIST", "debug lines over the picture: physics, ai, route (comma-separated) or all"),
    };
    return decls;
}

// Whole values print without a fraction or exponent, 65535 as "65535", where %g would give "65535"
// but turn 1000000 into "1e+06". The size limit keeps the cast within long long and sends infinity
// to %g.
std::string NumberText(double value) {
    if (std::floor(value) == value && std::fabs(value) < 1e15) return std::to_string(static_cast<long long>(value));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// The result starts with a space, or is empty, so it can be appended directly: 64 to 65535 gives "
// from 64 to 65535", and a low of 1 in ms with no upper limit gives " of at least 1 ms".
std::string RangeText(const SettingDecl& decl) {
    std::string unit = decl.unit.empty() ? "" : " " + decl.unit;
    bool hasLow = std::isfinite(decl.low), hasHigh = std::isfinite(decl.high);
    if (hasLow && hasHigh) return " from " + NumberText(decl.low) + " to " + NumberText(decl.high) + unit;
    if (hasLow) return " of at least " + NumberText(decl.low) + unit;
    if (hasHigh) return " of at most " + NumberText(decl.high) + unit;
    return unit.empty() ? "" : " in" + unit;
}

// The one line a value that does not fit is reported with, naming what stays in force instead.
void ReportRefused(const std::string& where, const SettingDecl& decl, const JsonValue& value) {
    const JsonValue* current = Values().Find(decl.key);
    // A value from an earlier layer wins over the declaration's own wording; a stored null counts
    // as unset. With 1280 stored, a windowWidth of 32 is reported as needing a whole number from
    // 64 to 65535, and "keeping" the stored value.
    std::string stays = current && !current->isNull() ? "keeping " + current->Dump()
                        : decl.whenUnset.empty()      ? "it stays unset"
                                                      : decl.whenUnset;
    Log::Warning(where + ": " + decl.key + " needs " + decl.Describe() + ", got " + value.Dump() + "; " + stays);
}

// The declared key a misspelt one most likely meant: at most two letters off.
std::string NearestKey(std::string_view key) {
    // Edit distance (insert, delete, replace, each costing 1) with a single row: before step i,
    // row[j] is the distance from the first i - 1 letters of a to the first j of b. "vsinc" to
    // "vsync" gives 1.
    auto distance = [](std::string_view a, std::string_view b) {
        std::vector<size_t> row(b.size() + 1);
        for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
        for (size_t i = 1; i <= a.size(); ++i) {
            size_t diagonal = row[0];
            row[0] = i;
            for (size_t j = 1; j <= b.size(); ++j) {
                // row[j] is about to be overwritten, yet its old value is the diagonal for the
                // next column.
                size_t above = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
                diagonal = above;
            }
        }
        return row[b.size()];
    };
    std::string best;
    // Starting at 3 with a strict comparison admits distances up to 2; on a tie the key declared
    // first stays. The result is empty when nothing is that close.
    size_t bestDistance = 3;
    for (const SettingDecl& decl : Declarations())
        if (size_t d = distance(key, decl.key); d < bestDistance) {
            bestDistance = d;
            best = decl.key;
        }
    return best;
}

// Applies one layer's value for `key`, checked against its declaration.
void Apply(const std::string& where, const std::string& unknownWhere, std::string_view key, const JsonValue& value) {
    const SettingDecl* decl = Settings::Find(key);
    if (!decl) {
        // Kept all the same: an engine built without the game's declarations still reads it.
        std::string nearest = NearestKey(key);
        // unknownWhere already names the key, whereas ReportRefused adds the key to where itself.
        Log::Warning(unknownWhere + ": not a known setting" +
                     (nearest.empty() ? "" : " (did you mean " + nearest + "?)"));
        Values().Set(key, value);
        return;
    }
    // Refusing before the store is touched is what leaves the earlier layer's value in force.
    if (!decl->Accepts(value)) {
        ReportRefused(where, *decl, value);
        return;
    }
    Values().Set(key, value);
}

bool Merge(const std::string& path, bool required) {
    // An optional file that does not exist is no error; one that exists but cannot be read or
    // parsed is.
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
    // Each member is judged on its own, so one refused value does not hold back the rest of the
    // file.
    for (const auto& [key, value] : parsed.value.members()) Apply(path, path + ": " + key, key, value);
    return true;
}

}  // namespace

// Worded to follow "needs" in the warning and the colon in the help text.
std::string SettingDecl::Describe() const {
    switch (kind) {
        case Kind::Bool:
            return "true or false";
        case Kind::Int:
            return "a whole number" + RangeText(*this);
        case Kind::Number:
            return "a number" + RangeText(*this);
        case Kind::Text:
            return "a text";
        case Kind::Choice: {
            std::string text;
            for (size_t i = 0; i < choices.size(); ++i) {
                // The last choice is joined with "or": three choices a, b, c read "a, b or c",
                // followed by "(or 0 to 2)" when an index is accepted too.
                if (i > 0) text += i + 1 == choices.size() ? " or " : ", ";
                text += choices[i];
            }
            if (!byIndex) return text;
            return text + " (or 0 to " + std::to_string(choices.empty() ? 0 : choices.size() - 1) + ")";
        }
    }
    return "a value";
}

bool SettingDecl::Accepts(const JsonValue& value) const {
    // Null is settled before the kind is looked at, so nullable applies to every kind alike.
    if (value.isNull()) return nullable;
    // The finite test matters where a bound is infinite: without it infinity itself would pass.
    auto inRange = [&](double number) { return std::isfinite(number) && number >= low && number <= high; };
    // Judged by value, not by spelling: 3.0 is whole, 3.5 is not.
    auto whole = [](const JsonValue& v) { return v.isNumber() && std::floor(v.asDouble()) == v.asDouble(); };
    switch (kind) {
        case Kind::Bool:
            return value.isBool();
        case Kind::Int:
            return whole(value) && inRange(value.asDouble());
        case Kind::Number:
            return value.isNumber() && inRange(value.asDouble());
        case Kind::Text:
            return value.isString();
        case Kind::Choice:
            if (value.isString()) {
                for (const std::string& choice : choices)
                    if (choice == value.asString()) return true;
                return false;
            }
            // An index must name an existing choice: with three choices 0 to 2 pass and 3 is
            // refused. Text has to match a choice exactly, including case.
            return byIndex && whole(value) && value.asDouble() >= 0 &&
                   value.asDouble() < static_cast<double>(choices.size());
    }
    return false;
}

void Settings::Load(const std::string& defaultsPath, const std::string& userPath) {
    // Starts from nothing, so overrides and values set by code are lost; apply them after loading.
    Values() = JsonValue::MakeObject();
    // The results are not passed on: a file that fails is logged and the run continues with what
    // the other one gives.
    Merge(defaultsPath, true);
    if (!userPath.empty()) Merge(userPath, false);
}

bool Settings::ApplyOverride(std::string_view assignment, std::string* error) {
    // Splits at the first '=', so the value may contain more of them; an empty key is refused.
    size_t equals = assignment.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        if (error) *error = "expected key=value, got '" + std::string(assignment) + "'";
        return false;
    }
    std::string_view key = assignment.substr(0, equals);
    std::string_view text = assignment.substr(equals + 1);
    auto parsed = JsonValue::Parse(text);
    // The value is read as JSON where possible, so "windowWidth=800" stores a number;
    // "debugDraw=physics" is not JSON and is kept as text, which saves quoting it.
    Apply("--set " + std::string(assignment), "--set " + std::string(key), key,
          parsed.ok ? parsed.value : JsonValue(text));
    // True means only that the text had the form key=value; a value refused by its declaration is
    // reported in the log.
    return true;
}

// Stores directly, with no check against the declaration and no warning.
void Settings::Set(std::string_view key, const JsonValue& value) { Values().Set(key, value); }

void Settings::Clear() { Values() = JsonValue::MakeObject(); }

void Settings::Declare(SettingDecl decl) {
    for (SettingDecl& existing : Declarations())
        if (existing.key == decl.key) {
            // Replacing in place keeps keys unique and the setting's position in the help text.
            existing = std::move(decl);
            return;
        }
    Declarations().push_back(std::move(decl));
}

// The pointer leads into the declaration list, and a later Declare may move or overwrite the
// entry, so it should not be kept across one.
const SettingDecl* Settings::Find(std::string_view key) {
    for (const SettingDecl& decl : Declarations())
        if (decl.key == key) return &decl;
    return nullptr;
}

const std::vector<SettingDecl>& Settings::declared() { return Declarations(); }

std::string Settings::HelpText() {
    std::string text;
    for (const SettingDecl& decl : Declarations()) {
        // A declaration without help text is still checked but not listed.
        if (decl.help.empty()) continue;
        std::string name = "  " + decl.key + "=" + decl.placeholder;
        // Pads the name to a 30-character column: "  vsync=true|false" has 18 and gets 12 spaces.
        // A name that fills the column gets two spaces instead, so it never touches the help.
        if (name.size() < 30)
            name.resize(30, ' ');
        else
            name += "  ";
        text += name + decl.help + ": " + decl.Describe() + "\n";
    }
    return text;
}

bool Settings::Has(std::string_view key) { return Values().Has(key); }

std::string Settings::GetString(std::string_view key, const std::string& fallback) {
    const JsonValue* value = Values().Find(key);
    if (!value || value->isNull()) return fallback;
    // Values that are not text come back as their JSON form instead of the fallback.
    return value->isString() ? value->asString() : value->Dump();
}

int Settings::GetInt(std::string_view key, int fallback) {
    const JsonValue* value = Values().Find(key);
    if (!value || !value->isNumber()) return fallback;
    // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3.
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
    // Only a real true or false counts; the number 1 or the text "true" gives the fallback.
    return value && value->isBool() ? value->asBool() : fallback;
}
