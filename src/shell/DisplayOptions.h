#pragma once

#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Dropdown;
class Text;

// The settings panel's display choices (full screen, window size, vsync): applied to the window where it
// can be done at once and kept in the player's own settings file, so the next start opens the same way.
class DisplayOptions : public Behaviour {
    PITLANE_OBJECT(DisplayOptions, Behaviour)
public:
    Ref<Text> fullscreenText;
    Ref<Text> vsyncText;
    Ref<Dropdown> resolution;

    void Start() override;

    void ToggleFullscreen();
    void ToggleVSync();
    void ResolutionSelect(int index);

    // Window sizes offered, in list order.
    static constexpr int kSizes[][2] = {{1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}};
    // $XDG_CONFIG_HOME/pitlane/settings.json (or ~/.config/pitlane/settings.json).
    static std::string UserSettingsPath();
    // Merges key = value into the player's settings file, keeping everything else it holds; false (logged)
    // when the file cannot be read or written.
    static bool Keep(const std::string& key, const class JsonValue& value);

private:
    void Refresh();
};
