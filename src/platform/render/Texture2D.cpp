/*
 * Holds an image in memory and delays painting it until its pixels are needed. Reads and
 * single-pixel writes go through Pixels(), which runs a waiting painter first; operations that
 * replace the whole image discard the painter instead. Pixel writes do not change the version, so
 * Apply must follow them before the GPU copy and the alpha hull catch up. Resize raises the
 * version itself.
 */
#include "platform/render/Texture2D.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

Texture2D::Texture2D(int width, int height, bool mipChain, bool linear) : mipmaps_(mipChain), linear_(linear) {
    Resize(width, height);
}

// Records only the size and the painter, so width() and height() are right before any pixel
// exists.
Texture2D::Texture2D(int width, int height, Painter paint, bool mipChain, bool linear)
    : paint_(std::move(paint)), mipmaps_(mipChain), linear_(linear) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    ++version_;
}

void Texture2D::PaintNow() const {
    std::vector<Color32> painted = paint_();
    // Cleared once it has run, which marks the image as painted and releases whatever the painter
    // captured.
    paint_ = nullptr;
    // A short result is padded with clear pixels and a long one cut, because the indexing
    // elsewhere relies on exactly width x height entries.
    painted.resize(static_cast<size_t>(width_) * height_, Color32(0, 0, 0, 0));
    pixels_ = std::move(painted);
}

void Texture2D::Resize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    // A painter left in place would later replace the cleared pixels with its own image.
    paint_ = nullptr;
    pixels_.assign(static_cast<size_t>(width_) * height_, Color32(0, 0, 0, 0));
    ++version_;
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    // Reads outside the image return the nearest edge pixel, whereas SetPixel32 ignores writes
    // there.
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return Pixels()[static_cast<size_t>(y) * width_ + x];
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    // Texel centres lie at half positions, hence the 0.5. With width 4, u = 0.5 gives fx = 1.5:
    // halfway between texels 1 and 2.
    float fx = (u - std::floor(u)) * width_ - 0.5f, fy = (v - std::floor(v)) * height_ - 0.5f;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    auto at = [&](int x, int y) {
        // The remainder of a negative number is negative in C++, so the width is added and the
        // remainder taken again: at u = 0, x0 is -1 and becomes 3 for width 4.
        return GetPixel(((x % width_) + width_) % width_, ((y % height_) + height_) % height_);
    };
    Color bottom = Color::LerpUnclamped(at(x0, y0), at(x0 + 1, y0), tx);
    Color top = Color::LerpUnclamped(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx);
    return Color::LerpUnclamped(bottom, top, ty);
}

void Texture2D::SetPixel32(int x, int y, const Color32& color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Pixels() paints a waiting image first, so this write lands on top of it.
    Pixels()[static_cast<size_t>(y) * width_ + x] = color;
}

std::vector<Color> Texture2D::GetPixels() const {
    const std::vector<Color32>& pixels = Pixels();
    std::vector<Color> colors;
    colors.reserve(pixels.size());
    for (const Color32& p : pixels) colors.push_back(Color(p));
    return colors;
}

void Texture2D::SetPixels(const std::vector<Color>& colors) {
    if (colors.size() != static_cast<size_t>(width_) * height_) {
        Log::Error("Texture2D.SetPixels: " + std::to_string(colors.size()) + " colours for a " +
                   std::to_string(width_) + " x " + std::to_string(height_) + " texture");
        return;
    }
    // Every pixel is replaced: an image still to be painted need not be.
    paint_ = nullptr;
    // An image that was never painted has no pixel storage yet.
    pixels_.resize(colors.size());
    for (size_t i = 0; i < colors.size(); ++i) pixels_[i] = Color32(colors[i]);
}

void Texture2D::SetPixels32(std::vector<Color32> colors) {
    if (colors.size() != static_cast<size_t>(width_) * height_) {
        Log::Error("Texture2D.SetPixels32: " + std::to_string(colors.size()) + " colours for a " +
                   std::to_string(width_) + " x " + std::to_string(height_) + " texture");
        return;
    }
    paint_ = nullptr;
    pixels_ = std::move(colors);
}

void Texture2D::Fill(const Color32& color) {
    paint_ = nullptr;
    pixels_.assign(static_cast<size_t>(width_) * height_, color);
}

// One instance serves all callers, so changing its pixels or settings would show wherever it is
// used.
const std::shared_ptr<Texture2D>& Texture2D::whiteTexture() {
    static const std::shared_ptr<Texture2D> white = [] {
        auto texture = std::make_shared<Texture2D>(4, 4, false);
        texture->name = "white";
        texture->Fill(Color32(255, 255, 255, 255));
        texture->Apply();
        return texture;
    }();
    return white;
}

const Texture2D::AlphaHull& Texture2D::alphaHull() const {
    // hullVersion_ starts at 0 and version_ is above that from construction, so the first call
    // always computes.
    if (hullVersion_ == version_) return hull_;
    const std::vector<Color32>& pixels = Pixels();
    AlphaHull hull;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            if (pixels[static_cast<size_t>(y) * width_ + x].a == 0) continue;
            float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
            // The first visible texel sets every limit; starting from the zero defaults would hold
            // the minimums at 0. Texel (2, 1) has its centre at 2.5, 1.5, giving sum 4 and
            // difference 1.
            if (hull.empty) {
                hull = {false, cx, cx, cy, cy, cx + cy, cx + cy, cx - cy, cx - cy};
                continue;
            }
            hull.minX = std::min(hull.minX, cx), hull.maxX = std::max(hull.maxX, cx);
            hull.minY = std::min(hull.minY, cy), hull.maxY = std::max(hull.maxY, cy);
            hull.minSum = std::min(hull.minSum, cx + cy), hull.maxSum = std::max(hull.maxSum, cx + cy);
            hull.minDiff = std::min(hull.minDiff, cx - cy), hull.maxDiff = std::max(hull.maxDiff, cx - cy);
        }
    hull_ = hull;
    hullVersion_ = version_;
    return hull_;
}
