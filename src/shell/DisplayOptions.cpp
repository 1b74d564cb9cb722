/*
 * Flips or picks a display choice, applies it to an open window where possible, and stores it
 * through Keep, which writes the player's file first and the running settings second. The labels
 * are then redrawn from the window and those settings, so Refresh has to come after Keep.
 */
#include "shell/DisplayOptions.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/json/JsonValue.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/system/Settings.h"
#include "platform/system/Window.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Text.h"

PITLANE_DEFINE_TYPE(DisplayOptions)

void DisplayOptions::Reflect(TypeBuilder<DisplayOptions>& type) {
    type.Field("fullscreenText", &DisplayOptions::fullscreenText)
        .Field("vsyncText", &DisplayOptions::vsyncText)
        .Field("resolution", &DisplayOptions::resolution)
        .Method("ToggleFullscreen", &DisplayOptions::ToggleFullscreen)
        .Method("ToggleVSync", &DisplayOptions::ToggleVSync)
        .Method("ResolutionSelect", &DisplayOptions::ResolutionSelect);
}

std::string DisplayOptions::UserSettingsPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An empty variable counts as unset. With neither set, the path is relative to the working
    // directory: ./.config/pitlane/settings.json.
    std::string base = config && *config ? config : std::string(home && *home ? home : ".") + "/.config";
    return base + "/pitlane/settings.json";
}

bool DisplayOptions::Keep(const std::string& key, const JsonValue& value) {
    namespace fs = std::filesystem;
    std::string path = UserSettingsPath();
    JsonValue settings = JsonValue::MakeObject();
    // Passing an error code makes the filesystem calls report failure through it instead of
    // throwing.
    std::error_code error;
    if (fs::exists(path, error)) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        JsonValue::ParseResult parsed = JsonValue::Parse(text.str());
        // A file the player broke is left for them to mend rather than overwritten.
        if (!parsed.ok || !parsed.value.isObject()) {
            Log::Warning("Display settings not kept: " + path + " is not a JSON object (" + parsed.error + ")");
            return false;
        }
        settings = std::move(parsed.value);
    }
    settings.Set(key, value);
    // A failure here is not checked at once; it shows when the temporary file below cannot be
    // written.
    fs::create_directories(fs::path(path).parent_path(), error);
    // The new text goes to a sibling file that then takes the real name, so a write that fails
    // halfway leaves the old settings whole. The inner block closes the stream before the rename.
    std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << settings.Dump(2) << "\n";
        if (!out.good()) {
            Log::Warning("Display settings not kept: cannot write " + temporary);
            return false;
        }
    }
    fs::rename(temporary, path, error);
    if (error) {
        Log::Warning("Display settings not kept: " + error.message());
        return false;
    }
    // Reached only once the file is in place, so a failed save leaves the running settings as they
    // were.
    Settings::Set(key, value);
    return true;
}

void DisplayOptions::Start() {
    if (resolution) {
        int width = Settings::GetInt("windowWidth", 1280), height = Settings::GetInt("windowHeight", 720);
        // The row in kSizes is also the dropdown's index: 1600 x 900 selects entry 1. A size
        // outside the table, such as 1366 x 768, leaves the dropdown as it was.
        for (int i = 0; i < static_cast<int>(std::size(kSizes)); ++i)
            if (kSizes[i][0] == width && kSizes[i][1] == height) resolution->SetValueWithoutNotify(i);
    }
    Refresh();
}

void DisplayOptions::Refresh() {
    // An open window is asked directly; the stored setting stands in only while there is none.
    bool fullscreen = Window::isOpen() ? Window::isFullscreen() : Settings::GetBool("fullscreen");
    if (fullscreenText) fullscreenText->text = fullscreen ? "Full screen: On" : "Full screen: Off";
    if (vsyncText) vsyncText->text = Settings::GetBool("vsync", true) ? "VSync: On" : "VSync: Off";
}

void DisplayOptions::ToggleFullscreen() {
    bool fullscreen = !(Window::isOpen() ? Window::isFullscreen() : Settings::GetBool("fullscreen"));
    if (Window::isOpen()) Window::SetFullscreen(fullscreen);
    Keep("fullscreen", fullscreen);
    Refresh();
}

void DisplayOptions::ToggleVSync() {
    // An unset vsync counts as on, so the first toggle turns it off.
    bool vsync = !Settings::GetBool("vsync", true);
    if (Window::isOpen()) Window::SetVSync(vsync);
    Keep("vsync", vsync);
    Refresh();
}

void DisplayOptions::ResolutionSelect(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kSizes))) return;
    // The window takes its new size at the next start; the UI scales to whatever size it has meanwhile.
    Keep("windowWidth", kSizes[index][0]);
    Keep("windowHeight", kSizes[index][1]);
}
