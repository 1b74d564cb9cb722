#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect/ReadContext.h"
#include "platform/scene/Ref.h"

class JsonValue;
class Transform;

// Reads scene and prefab files into objects, through the type tables.
// Everything is built in limbo: nothing wakes up until the caller places
// the objects in a scene. A bad file leaves nothing behind.
class SceneFile final : public ReadContext {
public:
    // The root objects of a scene file; false with `error` on a bad file.
    static bool Build(const std::string& path, std::vector<GameObject*>& roots, std::string& error);
    // Scene text already in memory (tests); `label` names it in errors.
    static bool BuildFromText(const std::string& label, std::string_view text, std::vector<GameObject*>& roots,
                              std::string& error);
    // The template of a prefab ("cars/ai_red"), read once and kept for the run.
    static GameObject* Template(std::string_view name, std::string& error);
    static void ClearTemplates();

    bool DeferReference(const std::string& path, Assign assign) override;
    GameObject* LoadPrefab(const std::string& name) override;

private:
    SceneFile(std::string file, bool prefab) : ReadContext(std::move(file)), prefab_(prefab) {}

    bool ReadRoots(const JsonValue& document);
    GameObject* ReadObject(const JsonValue& json, Transform* parent);
    bool ReadObjectMembers(GameObject* object, const JsonValue& json, bool fromPrefab);
    bool ReadTransform(Transform* transform, const JsonValue& json);
    bool ReadComponents(GameObject* object, const JsonValue& json, bool fromPrefab);
    GameObject* ResolvePath(const std::string& path) const;
    bool ResolveReferences();
    void DestroyBuilt();

    struct Pending {
        std::string path;
        std::string pointer;
        Assign assign;
    };

    bool prefab_;
    std::vector<GameObject*> roots_;
    std::vector<Pending> pending_;
};
