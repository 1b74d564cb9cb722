/*
 * Turns JSON text into trees of objects in two passes. The first creates objects, components and
 * children by recursion and puts references to other objects aside in pending_; the second,
 * ResolveReferences, binds them once the whole file is built. Scenes hand their roots to the
 * caller, while a prefab is read once into a template that ReadObject clones for each use. A
 * failure records its error and unwinds through false or null returns, and DestroyBuilt then
 * removes the roots finished so far.
 */
#include "platform/scene/SceneFile.h"

#include <set>

#include "platform/json/JsonValue.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/World.h"

namespace {

// Holds weak references, so a template destroyed elsewhere reads as null and Template reads its
// file again instead of returning a dead pointer.
std::map<std::string, Ref<GameObject>, std::less<>>& Templates() {
    static std::map<std::string, Ref<GameObject>, std::less<>> templates;
    return templates;
}

// Prefabs being read right now, to catch one that contains itself.
std::set<std::string, std::less<>>& Loading() {
    static std::set<std::string, std::less<>> loading;
    return loading;
}

}  // namespace

bool SceneFile::Build(const std::string& path, std::vector<GameObject*>& roots, std::string& error) {
    auto text = Assets::ReadText(path);
    if (!text) {
        error = path + ": cannot read the file";
        return false;
    }
    return BuildFromText(path, *text, roots, error);
}

bool SceneFile::BuildFromText(const std::string& label, std::string_view text, std::vector<GameObject*>& roots,
                              std::string& error) {
    SceneFile file(label, false);
    auto parsed = JsonValue::Parse(text);
    if (!parsed.ok) {
        error = label + ": " + parsed.Message();
        return false;
    }
    // References wait until all roots are read, because one may name an object that comes later in
    // the file.
    if (!file.ReadRoots(parsed.value) || !file.ResolveReferences()) {
        file.DestroyBuilt();
        error = file.error();
        return false;
    }
    // Written only on success, so a failed build leaves the caller's list as it was. From here on
    // the caller has to place or destroy these objects.
    roots = file.roots_;
    return true;
}

// Looks in the cache first, then reads the file and moves the result into the template scene.
// Loading() is shared by nested reads: if prefab a contains b and b contains a, the second request
// for a finds its name there and fails instead of recursing without end.
GameObject* SceneFile::Template(std::string_view name, std::string& error) {
    auto cached = Templates().find(name);
    if (cached != Templates().end() && cached->second) return cached->second;
    if (!Assets::IsSafeName(name)) {
        error = "prefab name '" + std::string(name) + "' is not a path inside the prefabs folder";
        return nullptr;
    }
    std::string path = Assets::Path("prefabs/" + std::string(name) + ".prefab.json");
    if (Loading().count(name)) {
        error = path + ": the prefab contains itself";
        return nullptr;
    }
    auto text = Assets::ReadText(path);
    if (!text) {
        error = path + ": cannot read the file";
        return nullptr;
    }
    auto parsed = JsonValue::Parse(*text);
    if (!parsed.ok) {
        error = path + ": " + parsed.Message();
        return nullptr;
    }
    Loading().insert(std::string(name));
    SceneFile file(path, true);
    GameObject* root = file.ReadObject(parsed.value, nullptr);
    // Listed before references are resolved, since ResolvePath starts from the first root and
    // DestroyBuilt cleans up through the same list.
    if (root) file.roots_.push_back(root);
    bool ok = root && file.ResolveReferences();
    // Taken out on failure too; a name left behind would make the next attempt report a prefab
    // that contains itself.
    Loading().erase(Loading().find(name));
    if (!ok) {
        file.DestroyBuilt();
        error = file.error();
        return nullptr;
    }
    World::Get().MoveToScene(root, World::kTemplates);
    // Cached only after everything succeeded, so a broken prefab is read again, and reports its
    // error again, on the next request.
    Templates()[std::string(name)] = root;
    return root;
}

void SceneFile::ClearTemplates() { Templates().clear(); }

// Returns the shared template, not a copy. ReadObject clones it before applying an instance's own
// members, which keeps those changes out of other instances.
GameObject* SceneFile::LoadPrefab(const std::string& name) {
    // A name that leaves the prefabs folder is this file's fault: it is named, with the member.
    if (!Assets::IsSafeName(name)) {
        Fail("prefab name '" + name + "' is not a path inside the prefabs folder");
        return nullptr;
    }
    std::string error;
    GameObject* root = Template(name, error);
    // The nested file's own error line says best what is wrong.
    if (!root) FailWith(error);
    return root;
}

bool SceneFile::ReadRoots(const JsonValue& document) {
    if (!document.isObject()) return Fail("expected an object with \"objects\"");
    // Unknown members are looked for before "objects" is, so a misspelled {"object": []} is
    // reported by its wrong name and not as a missing array.
    for (const auto& [key, value] : document.members())
        if (key != "objects") {
            ReadContext::Scope scope(*this, key);
            return Fail("unknown member '" + key + "' of a scene");
        }
    const JsonValue* objects = document.Find("objects");
    ReadContext::Scope scope(*this, "objects");
    if (!objects || !objects->isArray()) return Fail("expected an array of objects");
    for (size_t i = 0; i < objects->size(); ++i) {
        ReadContext::Scope item(*this, i);
        GameObject* root = ReadObject((*objects)[i], nullptr);
        if (!root) return false;
        roots_.push_back(root);
    }
    return true;
}

// Builds one object and, through ReadObjectMembers, its whole subtree. On failure it returns null:
// an object without a parent is destroyed here, while a child stays attached and goes when its
// topmost object is destroyed.
GameObject* SceneFile::ReadObject(const JsonValue& json, Transform* parent) {
    if (!json.isObject()) {
        Fail("expected an object");
        return nullptr;
    }
    GameObject* object = nullptr;
    bool fromPrefab = false;
    // Fetched ahead of the member loop, wherever it stands in the JSON, because the clone must
    // exist before the other members can change it.
    if (const JsonValue* prefab = json.Find("prefab")) {
        ReadContext::Scope scope(*this, "prefab");
        if (!prefab->isString()) {
            Fail("expected a prefab name");
            return nullptr;
        }
        GameObject* source = LoadPrefab(prefab->asString());
        if (!source) return nullptr;
        object = World::Get().CloneHierarchy(*source);
        fromPrefab = true;
    } else {
        object = World::Get().CreateObject("GameObject", World::kLimbo);
    }
    // Passing false keeps the local values, so a prefab's own position counts as relative to the
    // new parent.
    if (parent) object->transform()->SetParent(parent, false);
    // Until it has a parent or is listed as a root, a failed object must
    // still be cleaned up.
    if (!ReadObjectMembers(object, json, fromPrefab)) {
        if (!parent) World::Get().DestroyImmediate(object);
        return nullptr;
    }
    return object;
}

// Applies the members one by one and stops at the first bad one, leaving the object half filled
// for ReadObject to deal with. Members that are absent keep the value of the new object or of the
// cloned prefab.
bool SceneFile::ReadObjectMembers(GameObject* object, const JsonValue& json, bool fromPrefab) {
    for (const auto& [key, value] : json.members()) {
        ReadContext::Scope scope(*this, key);
        if (key == "prefab") {
            continue;
        } else if (key == "name") {
            if (!value.isString()) return Fail("expected a string");
            object->name = value.asString();
        } else if (key == "tag") {
            if (!value.isString()) return Fail("expected a string");
            if (!ProjectSettings::IsTag(value.asString()))
                return Fail("unknown tag '" + value.asString() + "' (tags are listed in project.json)");
            object->tag = value.asString();
        } else if (key == "layer") {
            // A string is looked up by name and an integer is taken as the index; other types
            // become -1. Valid indices are 0 to 31, so 32 is refused just like an unknown name.
            int layer = value.isString() ? ProjectSettings::NameToLayer(value.asString())
                        : value.isInt()  ? static_cast<int>(value.asInt())
                                         : -1;
            if (layer < 0 || layer >= ProjectSettings::kLayerCount)
                return Fail("unknown layer " + (value.isString() ? "'" + value.asString() + "'" : value.Dump()));
            object->layer = layer;
        } else if (key == "active") {
            if (!value.isBool()) return Fail("expected true or false");
            object->SetActive(value.asBool());
        } else if (key == "transform") {
            if (!ReadTransform(object->transform(), value)) return false;
        } else if (key == "components") {
            if (!ReadComponents(object, value, fromPrefab)) return false;
        } else if (key == "children") {
            if (!value.isArray()) return Fail("expected an array of objects");
            for (size_t i = 0; i < value.size(); ++i) {
                ReadContext::Scope item(*this, i);
                // Children listed on a prefab instance are added to those the clone already has;
                // they are not matched by name.
                if (!ReadObject(value[i], object->transform())) return false;
            }
        } else {
            return Fail("unknown member '" + key + "' of an object");
        }
    }
    return true;
}

// The values are local to the parent. A member left out keeps its present value, so an instance
// can move a prefab without repeating its rotation and scale.
bool SceneFile::ReadTransform(Transform* transform, const JsonValue& json) {
    if (!json.isObject()) return Fail("expected an object");
    for (const auto& [key, value] : json.members()) {
        ReadContext::Scope scope(*this, key);
        if (key == "position") {
            Vector3 position;
            if (!FieldCodec<Vector3>::Read(position, value, *this)) return false;
            transform->SetLocalPosition(position);
        } else if (key == "rotation") {
            Quaternion rotation;
            if (!FieldCodec<Quaternion>::Read(rotation, value, *this)) return false;
            transform->SetLocalRotation(rotation);
        } else if (key == "scale") {
            Vector3 scale;
            if (!FieldCodec<Vector3>::Read(scale, value, *this)) return false;
            transform->SetLocalScale(scale);
        } else {
            return Fail("unknown member '" + key + "' of a transform");
        }
    }
    return true;
}

bool SceneFile::ReadComponents(GameObject* object, const JsonValue& json, bool fromPrefab) {
    if (!json.isArray()) return Fail("expected an array of components");
    for (size_t i = 0; i < json.size(); ++i) {
        ReadContext::Scope item(*this, i);
        const JsonValue& entry = json[i];
        const JsonValue* typeName = entry.Find("type");
        if (!entry.isObject() || !typeName || !typeName->isString()) return Fail("expected an object with a \"type\"");
        const TypeInfo* type = TypeRegistry::Find(typeName->asString());
        if (!type) return Fail("unknown component type '" + typeName->asString() + "'");
        // On a prefab instance an entry of a type the prefab already has
        // changes that component's fields instead of adding another.
        Component* component = nullptr;
        // Takes the first component of exactly this type; a derived type does not match. For an
        // object not made from a prefab the search is skipped, so two entries of one type add two
        // components.
        if (fromPrefab)
            for (const auto& existing : object->components())
                if (&existing->GetType() == type) {
                    component = existing.get();
                    break;
                }
        if (!component) {
            if (!type->create) return Fail("component type '" + type->name + "' cannot be created");
            component = object->AddComponent(*type);
        }
        if (!ReadFields(*type, static_cast<Object*>(component), entry, *this, true)) return false;
    }
    return true;
}

// Accepts any path for now; a wrong one shows up only in ResolveReferences. Pointer() is saved
// with it so that the late error can still point at the member holding the reference.
bool SceneFile::DeferReference(const std::string& path, Assign assign) {
    pending_.push_back({path, Pointer(), std::move(assign)});
    return true;
}

// Prefab paths start below the root, with "" or "." meaning the root itself. Scene paths start
// with a root's name: "Track/Start/Line" picks the root Track and searches it for "Start/Line". If
// several roots share that name, they are tried in order until one has the rest of the path.
GameObject* SceneFile::ResolvePath(const std::string& path) const {
    if (prefab_) {
        if (path.empty() || path == ".") return roots_.empty() ? nullptr : roots_.front();
        Transform* found = roots_.empty() ? nullptr : roots_.front()->transform()->Find(path);
        return found ? found->gameObject() : nullptr;
    }
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (GameObject* root : roots_) {
        if (root->name != first) continue;
        if (slash == std::string::npos) return root;
        if (Transform* found = root->transform()->Find(path.substr(slash + 1))) return found->gameObject();
    }
    return nullptr;
}

bool SceneFile::ResolveReferences() {
    for (Pending& pending : pending_) {
        GameObject* target = ResolvePath(pending.path);
        // Goes back to the place where the reference was read, for errors from here and from the
        // assign callback.
        ReadContext::At at(*this, pending.pointer);
        if (!target) return Fail("dangling reference: no object at '" + pending.path + "'");
        if (!pending.assign(target, *this)) return false;
    }
    pending_.clear();
    return true;
}

// Covers finished roots only; a root that failed halfway was never listed and has been destroyed
// by ReadObject.
void SceneFile::DestroyBuilt() {
    for (GameObject* root : roots_) World::Get().DestroyImmediate(root);
    roots_.clear();
    pending_.clear();
}
