#pragma once

#include <string>
#include <string_view>
#include <vector>

// The project's tags, layers, layer collision matrix, fixed step and scene
// list, from assets/project.json.
class ProjectSettings {
public:
    static constexpr int kLayerCount = 32;
    static constexpr double kMinFixedTimestep = 1e-4;
    static constexpr double kMaxFixedTimestep = 0.1;

    // Loads the file; a bad file is logged and leaves the built-in defaults.
    static bool Load(const std::string& path);
    static void ResetToDefaults();

    static const std::vector<std::string>& tags();
    static bool IsTag(std::string_view tag);
    static const std::vector<std::string>& scenes();
    static int SceneIndex(std::string_view name);
    static const std::string& startScene();
    static float fixedTimestep();

    static int NameToLayer(std::string_view name);  // -1 when unknown
    static std::string LayerToName(int layer);      // "" when unnamed
    // Whether objects of the two layers touch each other.
    static bool LayersCollide(int a, int b);
};

// Bit masks of layers, for ray casts and camera culling.
struct LayerMask {
    static int NameToLayer(std::string_view name) { return ProjectSettings::NameToLayer(name); }
    static std::string LayerToName(int layer) { return ProjectSettings::LayerToName(layer); }
    static int GetMask(std::initializer_list<std::string_view> names);
};
