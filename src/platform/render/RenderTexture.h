#pragma once

#include <vector>

#include "platform/core/Color32.h"
#include "platform/render/Texture.h"

// A texture that cameras draw into (set as a camera's targetTexture) and that materials and UI images show.
class RenderTexture : public Texture {
public:
    // depth: 0 (no depth buffer), 16, 24 or 32 bits.
    RenderTexture(int width, int height, int depth = 24);

    int depth() const { return depth_; }
    bool isRenderTexture() const override { return true; }
    // Changing the size or depth of a created texture releases it; the next render recreates it.
    void SetSize(int width, int height);
    void SetDepth(int depth);
    bool isPowerOfTwo = false;

    // GPU storage is made when first drawn into, or now with Create (false without a drawing backend).
    bool Create();
    void Release();
    bool IsCreated() const;
    // Bumped by the renderer each time a camera draws into it.
    void MarkRendered() { ++version_; }
    // The pixels, bottom row first; empty when nothing can be read back (no drawing backend).
    std::vector<Color32> ReadPixels() const;

    // One texture per name for the whole run, so a camera and a UI image in a scene file share it. Creates it
    // with the given size on first use.
    static std::shared_ptr<RenderTexture> Named(const std::string& name, int width, int height, int depth);

private:
    int depth_;
};

// {"name": "Minimap", "width": 512, "height": 512, "depth": 16}, or just the name of one made earlier.
template <>
struct FieldCodec<std::shared_ptr<RenderTexture>> {
    static bool Read(std::shared_ptr<RenderTexture>& out, const JsonValue& in, ReadContext& context);
    static JsonValue Write(const std::shared_ptr<RenderTexture>& value);
    static void Copy(const std::shared_ptr<RenderTexture>& from, std::shared_ptr<RenderTexture>& to, CloneContext&) {
        to = from;
    }
};
