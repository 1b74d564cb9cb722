#pragma once

#include <functional>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Color32.h"
#include "platform/render/Texture.h"

// An image held in memory, row by row from the bottom. Colours are sRGB-encoded like every authored colour,
// unless `linear` is set (data such as noise masks).
class Texture2D : public Texture {
public:
    Texture2D(int width, int height, bool mipChain = true, bool linear = false);
    // An image made by code: `paint` gives its width x height pixels when anything first reads or writes
    // them (drawing it included), not now. A headless run never looks at most of its images.
    using Painter = std::function<std::vector<Color32>()>;
    Texture2D(int width, int height, Painter paint, bool mipChain = true, bool linear = false);

    bool mipmaps() const { return mipmaps_; }
    bool linear() const { return linear_; }

    Color32 GetPixel32(int x, int y) const;
    Color GetPixel(int x, int y) const { return Color(GetPixel32(x, y)); }
    // Bilinear, with u and v wrapped into 0..1.
    Color GetPixelBilinear(float u, float v) const;
    void SetPixel(int x, int y, const Color& color) { SetPixel32(x, y, Color32(color)); }
    void SetPixel32(int x, int y, const Color32& color);
    const std::vector<Color32>& GetPixels32() const { return Pixels(); }
    std::vector<Color> GetPixels() const;
    // A list of another length is refused (with a logged error).
    void SetPixels(const std::vector<Color>& colors);
    void SetPixels32(std::vector<Color32> colors);
    void Fill(const Color32& color);
    // Sends the pixels to the GPU before the next draw that uses them.
    void Apply() { ++version_; }
    // Drops the pixels and starts again at the new size (all clear).
    void Resize(int width, int height);
    // Whether the pixels exist yet (a painted image's may not).
    bool painted() const { return !paint_; }

    // 4 x 4 shared white, the stand-in when a material has no texture.
    static const std::shared_ptr<Texture2D>& whiteTexture();

    // The smallest octagon, with sides along the axes and the diagonals, around the centres of every texel
    // whose alpha is not zero, in texels (x, y, x + y and x - y). Made from the pixels the image has at its
    // current version, so it follows Apply as the GPU's copy does.
    struct AlphaHull {
        bool empty = true;  // every texel clear
        float minX = 0, maxX = 0, minY = 0, maxY = 0;
        float minSum = 0, maxSum = 0, minDiff = 0, maxDiff = 0;
    };
    const AlphaHull& alphaHull() const;

private:
    std::vector<Color32>& Pixels() const {
        if (paint_) PaintNow();
        return pixels_;
    }
    void PaintNow() const;

    mutable Painter paint_;  // set until the pixels are painted
    mutable AlphaHull hull_;
    mutable uint64_t hullVersion_ = 0;
    mutable std::vector<Color32> pixels_;
    bool mipmaps_;
    bool linear_;
};
