#pragma once

#include <memory>
#include <string>

#include "platform/reflect/FieldCodec.h"
#include "platform/scene/Object.h"

// How a surface rubs and bounces. Colliders share materials
// (Collider::sharedMaterial); a collider's own copy, named
// "<name> (Instance)", comes from Collider::material(). Tyres read the
// ground's friction from here too.
class PhysicMaterial final : public Object {
    PITLANE_OBJECT(PhysicMaterial, Object)
public:
    PhysicMaterial() = default;
    explicit PhysicMaterial(std::string name, float dynamicFriction = 0.6f, float staticFriction = 0.6f,
                            float bounciness = 0);

    std::string name;
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0;

    static std::shared_ptr<PhysicMaterial> Create(std::string name, float dynamicFriction = 0.6f,
                                                  float staticFriction = 0.6f, float bounciness = 0);
    // A copy with the same values, named "<name> (Instance)".
    std::shared_ptr<PhysicMaterial> MakeInstance() const;

    // assets/materials/<name>.physicmaterial.json, read once and shared;
    // null (with the error logged) when it is missing or bad.
    static std::shared_ptr<PhysicMaterial> Load(const std::string& name);
    // Forgets the shared materials read from files (the engine's shutdown).
    static void ClearLoaded();
};

// In scene files: a material file name ("asphalt"), or an inline object
// {"name": "grass", "dynamicFriction": 0.4, "staticFriction": 0.4, "bounciness": 0}.
template <>
struct FieldCodec<std::shared_ptr<PhysicMaterial>> {
    static bool Read(std::shared_ptr<PhysicMaterial>& out, const JsonValue& in, ReadContext& context);
    static JsonValue Write(const std::shared_ptr<PhysicMaterial>& value);
    static void Copy(const std::shared_ptr<PhysicMaterial>& from, std::shared_ptr<PhysicMaterial>& to, CloneContext&) {
        to = from;
    }
};
