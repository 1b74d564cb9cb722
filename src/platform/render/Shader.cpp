/*
 * Keeps one fixed table of built-in shader descriptions and answers lookups against it. The table
 * is filled the first time a lookup or listing needs it and does not change afterwards. Find hands
 * out pointers into it, so callers share one Shader per entry and never own it. HasProperty needs
 * no table access: it reads the list given to the Shader when its entry was made.
 */
#include "platform/render/Shader.h"

#include <algorithm>
#include <memory>

namespace {

// All names of an entry lead to the same Shader. Holding it by unique_ptr keeps its address fixed
// while the vector grows or is moved, which the raw pointers from Find depend on.
struct Entry {
    std::vector<std::string> names;  // the first is the main one
    std::unique_ptr<Shader> shader;
};

// A function-local static is built on the first call, so lookups work even while other static
// objects are still being initialised.
std::vector<Entry>& Table() {
    static std::vector<Entry> table = [] {
        std::vector<Entry> t;
        auto add = [&](std::vector<std::string> names, ShaderFamily family, int queue, BlendMode blend, bool zWrite,
                       CullMode cull, bool texture, bool vertexColor, std::vector<std::string> properties = {}) {
            // Copied before the push because the braces below are evaluated left to right: names
            // has already been moved from when the Shader is made.
            std::string main = names.front();
            t.push_back({std::move(names), std::make_unique<Shader>(main, family, queue, blend, zWrite, cull, texture,
                                                                    vertexColor, std::move(properties))});
        };
        const std::vector<std::string> lit = {"_Metallic", "_Glossiness", "_EmissionColor", "_Mode"};
        add({"Standard", "Legacy Shaders/Diffuse", "Diffuse", "Mobile/Diffuse", "Legacy Shaders/Specular", "Specular",
             "Standard (Specular setup)"},
            ShaderFamily::Lit, RenderQueue::Geometry, BlendMode::Opaque, true, CullMode::Back, true, false, lit);
        // Differs from the opaque lit entry in queue, blend and depth: writing no depth keeps a
        // see-through surface from hiding things behind it that are drawn later.
        add({"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"}, ShaderFamily::Lit, RenderQueue::Transparent,
            BlendMode::Alpha, false, CullMode::Back, true, false, lit);
        add({"Unlit/Color"}, ShaderFamily::Unlit, RenderQueue::Geometry, BlendMode::Opaque, true, CullMode::Back, false,
            false);
        add({"Unlit/Texture"}, ShaderFamily::Unlit, RenderQueue::Geometry, BlendMode::Opaque, true, CullMode::Back,
            true, false);
        add({"Unlit/Transparent"}, ShaderFamily::Unlit, RenderQueue::Transparent, BlendMode::Alpha, false,
            CullMode::Back, true, false);
        add({"Particles/Alpha Blended", "Legacy Shaders/Particles/Alpha Blended", "Mobile/Particles/Alpha Blended",
             "Particles/Standard Unlit"},
            ShaderFamily::Particle, RenderQueue::Transparent, BlendMode::Alpha, false, CullMode::Off, true, true);
        add({"Particles/Additive", "Legacy Shaders/Particles/Additive", "Mobile/Particles/Additive"},
            ShaderFamily::Particle, RenderQueue::Transparent, BlendMode::Additive, false, CullMode::Off, true, true);
        add({"Sprites/Default", "UI/Default"}, ShaderFamily::Unlit, RenderQueue::Transparent, BlendMode::Alpha, false,
            CullMode::Off, true, true);
        // Sits in the lowest queue band used here and writes no depth, so geometry drawn
        // afterwards covers it at whatever distance.
        add({"Skybox/Procedural"}, ShaderFamily::Skybox, RenderQueue::Background, BlendMode::Opaque, false,
            CullMode::Off, false, false, {"_SkyTint", "_GroundColor", "_HorizonColor", "_SunSize", "_Exposure"});
        // Black tyre marks whose strength is the vertex alpha; drawn right after the road, before other
        // see-through things.
        add({"Skidmarks", "Unlit/VertexColorAlpha"}, ShaderFamily::VertexAlpha, RenderQueue::GeometryLast + 10,
            BlendMode::Alpha, false, CullMode::Back, true, true);
        add({"FX/MirrorReflection", "Mirror"}, ShaderFamily::Mirror, RenderQueue::Geometry, BlendMode::Opaque, true,
            CullMode::Back, true, false, {"_ReflectionTex", "_ReflectionStrength"});
        // TextMesh looks this entry up by its main name, so renaming it would leave text materials
        // without a shader.
        add({"GUI/Text Shader", "Hidden/Text"}, ShaderFamily::Text, RenderQueue::Transparent, BlendMode::Alpha, false,
            CullMode::Off, true, true);
        return t;
    }();
    return table;
}

}  // namespace

const Shader* Shader::Find(std::string_view name) {
    // Matching is exact, including case, and the first entry with the name wins. Looking up
    // "Diffuse" returns the first entry's Shader, whose name() is "Standard", not the alias asked
    // for.
    for (const Entry& entry : Table())
        if (std::find(entry.names.begin(), entry.names.end(), name) != entry.names.end()) return entry.shader.get();
    return nullptr;
}

// In table order, with the aliases left out.
std::vector<std::string> Shader::Names() {
    std::vector<std::string> names;
    for (const Entry& entry : Table()) names.push_back(entry.names.front());
    return names;
}

bool Shader::HasProperty(std::string_view property) const {
    // Answered ahead of the list, so table entries name only their extra properties.
    if (property == "_Color" || property == "_MainTex") return true;
    return std::find(properties_.begin(), properties_.end(), property) != properties_.end();
}
