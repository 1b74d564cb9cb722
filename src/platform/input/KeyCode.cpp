/*
 * Translates between key codes and their names by linear search through one table, which is
 * generated from the key list macro so that both directions agree.
 */
#include "platform/input/KeyCode.h"

#include <array>
#include <utility>

namespace {

constexpr std::pair<KeyCode, std::string_view> kNames[] = {
#define PITLANE_KEY_CODE_NAME(name, value) {KeyCode::name, #name},
    PITLANE_KEY_CODES(PITLANE_KEY_CODE_NAME)
#undef PITLANE_KEY_CODE_NAME
};

// Folds only ASCII A to Z, so the result does not depend on the locale.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string_view KeyCodeName(KeyCode key) {
    for (const auto& [code, name] : kNames)
        if (code == key) return name;
    // Codes outside the table also read as "None".
    return "None";
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    for (const auto& [code, known] : kNames)
        if (SameIgnoringCase(known, name)) return code;
    return std::nullopt;
}
