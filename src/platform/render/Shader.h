#pragma once

#include <string>
#include <string_view>
#include <vector>

// Which GPU program family draws a shader, and how its output meets the frame.
enum class ShaderFamily { Lit, Unlit, Particle, Skybox, Mirror, Text, VertexAlpha };
enum class BlendMode { Opaque, Alpha, Additive };
enum class CullMode { Back, Off };

// A named way of drawing, found by name as materials name it ("Standard", "Unlit/Color", ...). Shaders are
// fixed descriptions; a material carries the values.
class Shader {
public:
    // Null for a name no shader answers to.
    static const Shader* Find(std::string_view name);
    // Every shader's main name.
    static std::vector<std::string> Names();

    const std::string& name() const { return name_; }
    ShaderFamily family() const { return family_; }
    int renderQueue() const { return queue_; }
    BlendMode blend() const { return blend_; }
    bool zWrite() const { return zWrite_; }
    CullMode cull() const { return cull_; }
    bool usesTexture() const { return texture_; }
    bool usesVertexColor() const { return vertexColor_; }
    // Beyond _Color and _MainTex, which every shader has.
    bool HasProperty(std::string_view property) const;

    Shader(std::string name, ShaderFamily family, int queue, BlendMode blend, bool zWrite, CullMode cull, bool texture,
           bool vertexColor, std::vector<std::string> properties)
        : name_(std::move(name)),
          family_(family),
          queue_(queue),
          blend_(blend),
          zWrite_(zWrite),
          cull_(cull),
          texture_(texture),
          vertexColor_(vertexColor),
          properties_(std::move(properties)) {}

private:
    std::string name_;
    ShaderFamily family_;
    int queue_;
    BlendMode blend_;
    bool zWrite_;
    CullMode cull_;
    bool texture_;
    bool vertexColor_;
    std::vector<std::string> properties_;
};

// Render queue bands.
struct RenderQueue {
    static constexpr int Background = 1000;
    static constexpr int Geometry = 2000;
    static constexpr int AlphaTest = 2450;
    // Above this, objects are drawn back to front after every opaque one.
    static constexpr int GeometryLast = 2500;
    static constexpr int Transparent = 3000;
    static constexpr int Overlay = 4000;
};
