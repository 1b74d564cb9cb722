/*
 * Turns friction and bounciness values in JSON into PhysicMaterial objects and back. Load keeps
 * one shared object per name in a map until ClearLoaded, while Create and MakeInstance give
 * objects that map knows nothing of. The field codec uses both ways: a string goes to Load, an
 * object is read into a fresh material, and either way ReadMaterial fills the fields.
 */
#include "platform/physics/PhysicMaterial.h"

#include <map>

#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/Assets.h"

PITLANE_DEFINE_TYPE(PhysicMaterial)
void PhysicMaterial::Reflect(TypeBuilder<PhysicMaterial>& type) {
    // These strings are the keys in the material files and in inline objects, so changing one
    // changes the file format.
    type.Field("name", &PhysicMaterial::name)
        .Field("dynamicFriction", &PhysicMaterial::dynamicFriction)
        .Field("staticFriction", &PhysicMaterial::staticFriction)
        .Field("bounciness", &PhysicMaterial::bounciness);
}

namespace {

// Built at the first call, so it is ready however early a material is loaded.
std::map<std::string, std::shared_ptr<PhysicMaterial>>& LoadedMaterials() {
    static std::map<std::string, std::shared_ptr<PhysicMaterial>> loaded;
    return loaded;
}

bool ReadMaterial(PhysicMaterial& material, const JsonValue& json, ReadContext& context) {
    if (!json.isObject()) return context.Fail("expected a physic material object");
    return ReadFields(TypeOf<PhysicMaterial>(), static_cast<Object*>(&material), json, context);
}

}  // namespace

PhysicMaterial::PhysicMaterial(std::string name, float dynamicFriction, float staticFriction, float bounciness)
    : name(std::move(name)), dynamicFriction(dynamicFriction), staticFriction(staticFriction), bounciness(bounciness) {}

std::shared_ptr<PhysicMaterial> PhysicMaterial::Create(std::string name, float dynamicFriction, float staticFriction,
                                                       float bounciness) {
    return std::make_shared<PhysicMaterial>(std::move(name), dynamicFriction, staticFriction, bounciness);
}

std::shared_ptr<PhysicMaterial> PhysicMaterial::MakeInstance() const {
    return Create(name + " (Instance)", dynamicFriction, staticFriction, bounciness);
}

std::shared_ptr<PhysicMaterial> PhysicMaterial::Load(const std::string& requested) {
    // "materials/asphalt" loses its first 10 characters and becomes "asphalt", so both spellings
    // share one map entry.
    std::string name = requested.rfind("materials/", 0) == 0 ? requested.substr(10) : requested;
    auto& loaded = LoadedMaterials();
    if (auto it = loaded.find(name); it != loaded.end()) return it->second;
    // Must come before the name goes into a path. Names already in the map have passed it.
    if (!Assets::IsSafeName(name)) {
        Log::Error("PhysicMaterial: '" + name + "' is not a name inside the materials folder");
        return nullptr;
    }
    std::string path = Assets::Path("materials/" + name + ".physicmaterial.json");
    auto text = Assets::ReadText(path);
    if (!text) {
        Log::Error("PhysicMaterial: cannot read " + path);
        return nullptr;
    }
    auto parsed = JsonValue::Parse(*text);
    if (!parsed.ok) {
        Log::Error(path + ": " + parsed.error);
        return nullptr;
    }
    auto material = Create(name);
    ReadContext context(path);
    if (!ReadMaterial(*material, parsed.value, context)) {
        Log::Error(context.error());
        return nullptr;
    }
    // Stored only after a full read: a failed load leaves no entry, and the next call tries the
    // file again.
    loaded[name] = material;
    return material;
}

// Drops only the map's own references. Materials still held elsewhere live on, but a later Load
// reads the file into a new object.
void PhysicMaterial::ClearLoaded() { LoadedMaterials().clear(); }

bool FieldCodec<std::shared_ptr<PhysicMaterial>>::Read(std::shared_ptr<PhysicMaterial>& out, const JsonValue& in,
                                                       ReadContext& context) {
    // Cleared first, so null or a failed read leaves no earlier material behind.
    out.reset();
    if (in.isNull()) return true;
    if (in.isString()) {
        out = PhysicMaterial::Load(in.asString());
        if (!out) return context.Fail("cannot load physic material '" + in.asString() + "'");
        return true;
    }
    auto material = PhysicMaterial::Create("");
    if (!ReadMaterial(*material, in, context)) return false;
    out = std::move(material);
    return true;
}

JsonValue FieldCodec<std::shared_ptr<PhysicMaterial>>::Write(const std::shared_ptr<PhysicMaterial>& value) {
    if (!value) return nullptr;
    // Written out as an inline object even when it came from a file, so reading it back gives a
    // separate material.
    return WriteFields(TypeOf<PhysicMaterial>(), static_cast<const Object*>(value.get()));
}
