#pragma once

#include <memory>
#include <string>

#include "platform/reflect/FieldCodec.h"
#include "platform/render/GpuResource.h"

enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2 };

// Anything a material can sample: images made in code (Texture2D) and camera targets (RenderTexture).
class Texture {
public:
    virtual ~Texture() = default;
    Texture() = default;
    Texture(const Texture& other)
        : name(other.name),
          filterMode(other.filterMode),
          wrapMode(other.wrapMode),
          anisoLevel(other.anisoLevel),
          width_(other.width_),
          height_(other.height_) {}
    Texture& operator=(const Texture&) = delete;

    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    int anisoLevel = 1;

    int width() const { return width_; }
    int height() const { return height_; }
    virtual bool isRenderTexture() const { return false; }

    // Sampler settings are read at draw time; pixels only move on Apply (Texture2D) or rendering.
    uint64_t version() const { return version_; }

    mutable std::unique_ptr<GpuResource> gpu;

protected:
    int width_ = 0;
    int height_ = 0;
    uint64_t version_ = 1;
};

// In scene and material files a texture is a generator call: "Checker", or {"procedural": "Asphalt", "size":
// 512, "seed": 3}, or a named render texture {"renderTexture": "Minimap"}.
template <>
struct FieldCodec<std::shared_ptr<Texture>> {
    static bool Read(std::shared_ptr<Texture>& out, const JsonValue& in, ReadContext& context);
    static JsonValue Write(const std::shared_ptr<Texture>& value);
    static void Copy(const std::shared_ptr<Texture>& from, std::shared_ptr<Texture>& to, CloneContext&) { to = from; }
};
