#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/Color.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector4.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

// On a "Standard" material of a wide, gently curved surface (road, ground): it is then lit per vertex, leaving
// only its texture and shadow to each pixel, which looks the same where the light changes little across a
// triangle. Metals and two-sided materials stay lit per pixel.
inline constexpr const char* kVertexLightingKeyword = "_VERTEX_LIGHTING";

// A shader and the values it draws with. Materials are shared between renderers (sharedMaterial); a renderer's
// own copy comes from Renderer::material(). Property names follow the usual conventions: "_Color" is `color`,
// "_MainTex" is `mainTexture`, "_EmissionColor" glows, "_Metallic" and "_Glossiness" shape the highlight.
class Material {
public:
    // A null shader means "Standard".
    explicit Material(const Shader* shader = nullptr);
    explicit Material(std::string_view shaderName);
    Material(const Material& other) = default;
    Material& operator=(const Material& other) = default;

    std::string name;
    const Shader* shader;
    Color color = Color::white;
    std::shared_ptr<Texture> mainTexture;
    Vector2 mainTextureScale{1, 1};
    Vector2 mainTextureOffset{0, 0};

    void SetShader(const Shader* value) { shader = value ? value : Shader::Find("Standard"); }

    // The shader's queue unless set here; -1 goes back to the shader's.
    int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : DefaultQueue(); }
    void SetRenderQueue(int queue) { renderQueue_ = queue; }
    // Drawn back to front after the opaque world, blended over it.
    bool isTransparent() const { return renderQueue() > RenderQueue::GeometryLast; }
    // Standard switches to blending when its "_Mode" is Fade (2) or Transparent (3).
    BlendMode blendMode() const;
    bool zWrite() const;

    void SetFloat(std::string_view property, float value);
    float GetFloat(std::string_view property) const;
    void SetInt(std::string_view property, int value) { SetFloat(property, static_cast<float>(value)); }
    int GetInt(std::string_view property) const { return static_cast<int>(GetFloat(property)); }
    void SetColor(std::string_view property, const Color& value);
    // Unset colours read as black (and "_Color" as `color`).
    Color GetColor(std::string_view property) const;
    void SetVector(std::string_view property, const Vector4& value);
    Vector4 GetVector(std::string_view property) const;
    void SetTexture(std::string_view property, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture(std::string_view property) const;
    // Set on this material, or known to its shader.
    bool HasProperty(std::string_view property) const;

    void EnableKeyword(const std::string& keyword) { keywords_.insert(keyword); }
    void DisableKeyword(const std::string& keyword) { keywords_.erase(keyword); }
    bool IsKeywordEnabled(const std::string& keyword) const { return keywords_.count(keyword) > 0; }

    // Everything drawing reads is the same (the name aside): either can stand for the other in a draw.
    bool DrawsLike(const Material& other) const;

    // The material file assets/materials/<name>.material.json, read once and shared; null (with the error
    // logged) when it is missing or bad.
    static std::shared_ptr<Material> Load(const std::string& name);
    // Reads the members of a material object; false with the reason in `context`.
    static bool ReadJson(Material& material, const JsonValue& json, ReadContext& context);

private:
    int DefaultQueue() const;

    int renderQueue_ = -1;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, Vector4, std::less<>> vectors_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
    std::set<std::string> keywords_;
};

// In scene files: a material file name ("materials/red" or "red"), or an inline object {"shader": "Standard",
// "color": [1, 0, 0], "mainTexture": "Checker", "floats": {"_Glossiness": 0.8}, "colors": {...}}.
template <>
struct FieldCodec<std::shared_ptr<Material>> {
    static bool Read(std::shared_ptr<Material>& out, const JsonValue& in, ReadContext& context);
    static JsonValue Write(const std::shared_ptr<Material>& value);
    static void Copy(const std::shared_ptr<Material>& from, std::shared_ptr<Material>& to, CloneContext&) { to = from; }
};
