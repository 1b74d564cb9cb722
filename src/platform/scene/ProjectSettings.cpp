/*
 * Holds one program-wide set of project settings and answers queries about tags, layers, layer
 * collisions, scenes and the fixed time step from it. Load starts from the defaults, lays the JSON
 * file's entries over them and replaces the current set only as its last step, so a file that
 * fails leaves the earlier settings in force. Layers must be read before the ignored collisions,
 * which refer to them by name. Getters that return references expose the current set itself, so
 * references to elements inside it must not be kept across a Load or reset.
 */
#include "platform/scene/ProjectSettings.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/Assets.h"

namespace {

struct Settings {
    std::vector<std::string> tags;
    std::array<std::string, ProjectSettings::kLayerCount> layers;
    std::array<uint32_t, ProjectSettings::kLayerCount> collides;  // bit b of [a]: a touches b
    std::vector<std::string> scenes;
    std::string startScene;
    // Seconds per step: 0.02 makes 50 steps in a game second.
    float fixedTimestep = 0.02f;
};

Settings Defaults() {
    Settings settings;
    settings.tags = {"Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController"};
    settings.layers[0] = "Default";
    settings.layers[1] = "TransparentFX";
    settings.layers[2] = "Ignore Raycast";
    // Index 3 and those from 6 up stay empty, which means unnamed.
    settings.layers[4] = "Water";
    settings.layers[5] = "UI";
    // All 32 bits set: each layer touches every layer, itself included, until Load clears a pair.
    settings.collides.fill(0xffffffffu);
    return settings;
}

Settings& Current() {
    // Built on the first call, so the getters answer with the defaults even before any Load.
    static Settings settings = Defaults();
    return settings;
}

// Returns false so that Load can log and leave in one statement.
bool Fail(const std::string& path, const std::string& what) {
    Log::Error(path + ": " + what);
    return false;
}

}  // namespace

void ProjectSettings::ResetToDefaults() { Current() = Defaults(); }

bool ProjectSettings::Load(const std::string& path) {
    auto text = Assets::ReadText(path);
    if (!text) return Fail(path, "cannot read the project settings");
    auto parsed = JsonValue::Parse(*text);
    if (!parsed.ok || !parsed.value.isObject()) return Fail(path, parsed.ok ? "expected an object" : parsed.error);
    const JsonValue& root = parsed.value;
    // Starting from the defaults, not from the current set, keeps a second Load from inheriting
    // the first file's entries.
    Settings settings = Defaults();

    if (const JsonValue* tags = root.Find("tags")) {
        if (!tags->isArray()) return Fail(path, "/tags: expected an array of strings");
        for (const JsonValue& tag : tags->items()) {
            if (!tag.isString()) return Fail(path, "/tags: expected an array of strings");
            // The file adds to the default tags and cannot remove them; listing "Player" again
            // changes nothing.
            if (std::find(settings.tags.begin(), settings.tags.end(), tag.asString()) == settings.tags.end())
                settings.tags.push_back(tag.asString());
        }
    }
    if (const JsonValue* layers = root.Find("layers")) {
        if (!layers->isObject()) return Fail(path, "/layers: expected an object of index: name");
        for (const auto& [key, name] : layers->members()) {
            int index = -1;
            try {
                // stoi throws on text that is no number or too large; the index then stays -1 and
                // the range check below refuses it.
                index = std::stoi(key);
            } catch (...) {
            }
            if (index < 0 || index >= kLayerCount || !name.isString())
                return Fail(path, "/layers/" + key + ": expected a layer index 0-31 naming a string");
            // Replaces a default name at that index, while layers the file leaves out keep theirs.
            settings.layers[index] = name.asString();
        }
    }
    // Searches the set being loaded, not the current one, so pairs can use names given in this
    // same file. If two layers share a name, the lower index wins.
    auto layerIndex = [&](const std::string& name) {
        for (int i = 0; i < kLayerCount; ++i)
            if (settings.layers[i] == name) return i;
        return -1;
    };
    if (const JsonValue* pairs = root.Find("ignoreCollisions")) {
        // Pairs of layer names that pass through each other.
        for (size_t i = 0; pairs->isArray() && i < pairs->size(); ++i) {
            const JsonValue& pair = (*pairs)[i];
            int a = -1, b = -1;
            if (pair.isArray() && pair.size() == 2 && pair[0].isString() && pair[1].isString()) {
                a = layerIndex(pair[0].asString());
                b = layerIndex(pair[1].asString());
            }
            // A malformed pair and an unknown name both leave a -1, so one check covers them.
            if (a < 0 || b < 0)
                return Fail(path, "/ignoreCollisions/" + std::to_string(i) + ": expected two known layer names");
            // Both directions are cleared to keep the table symmetric. For "Water" (4) and "UI"
            // (5), bit 5 of collides[4] and bit 4 of collides[5] go to 0. A layer paired with
            // itself just clears its own bit twice.
            settings.collides[a] &= ~(1u << b);
            settings.collides[b] &= ~(1u << a);
        }
    }
    if (const JsonValue* scenes = root.Find("scenes")) {
        for (const JsonValue& scene : scenes->isArray() ? scenes->items() : JsonValue::Array{}) {
            if (!scene.isString()) return Fail(path, "/scenes: expected an array of scene names");
            settings.scenes.push_back(scene.asString());
        }
    }
    if (const JsonValue* start = root.Find("startScene"); start && start->isString())
        settings.startScene = start->asString();
    // Without a start scene the first listed scene is used; with no scenes either, it stays empty.
    if (settings.startScene.empty() && !settings.scenes.empty()) settings.startScene = settings.scenes.front();
    // The range test is a negated "inside", so a NaN, for which both comparisons are false, is
    // refused too.
    if (const JsonValue* step = root.Find("fixedTimestep")) {
        // Outside these a game second takes an age of steps, or the physics steps too coarsely to hold.
        if (!step->isNumber() || !(step->asDouble() >= kMinFixedTimestep && step->asDouble() <= kMaxFixedTimestep))
            return Fail(path, "/fixedTimestep: expected seconds from 0.0001 to 0.1, got " + step->Dump());
        settings.fixedTimestep = static_cast<float>(step->asDouble());
    }
    Current() = std::move(settings);
    return true;
}

const std::vector<std::string>& ProjectSettings::tags() { return Current().tags; }

bool ProjectSettings::IsTag(std::string_view tag) {
    const auto& tags = Current().tags;
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

const std::vector<std::string>& ProjectSettings::scenes() { return Current().scenes; }

int ProjectSettings::SceneIndex(std::string_view name) {
    const auto& scenes = Current().scenes;
    auto it = std::find(scenes.begin(), scenes.end(), name);
    // The index is the position in the file's scene list, counted from 0; -1 means the name is not
    // listed.
    return it == scenes.end() ? -1 : static_cast<int>(it - scenes.begin());
}

const std::string& ProjectSettings::startScene() { return Current().startScene; }

float ProjectSettings::fixedTimestep() { return Current().fixedTimestep; }

int ProjectSettings::NameToLayer(std::string_view name) {
    // Unnamed layers are stored as empty strings, so without this an empty name would match the
    // first of them, index 3 in the defaults.
    if (name.empty()) return -1;
    for (int i = 0; i < kLayerCount; ++i)
        if (Current().layers[i] == name) return i;
    return -1;
}

std::string ProjectSettings::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return "";
    return Current().layers[layer];
}

bool ProjectSettings::LayersCollide(int a, int b) {
    // Must come before the lookup: the indices address the array and set the shift width.
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
    // Moves bit b down to the lowest place and keeps only that: after the "Water" and "UI" pair
    // above, LayersCollide(4, 5) reads 0 and gives false.
    return (Current().collides[a] >> b) & 1u;
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (std::string_view name : names) {
        int layer = ProjectSettings::NameToLayer(name);
        // Unknown names are skipped without an error. With the default layers, "Default" and "UI"
        // give 1 | 32 = 33, and a list with no known name gives 0.
        if (layer >= 0) mask |= 1 << layer;
    }
    return mask;
}
