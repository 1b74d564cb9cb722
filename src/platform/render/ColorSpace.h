#pragma once

#include <cmath>

#include "platform/core/Color.h"

// Authored colours (materials, lights, UI, vertex colours) are sRGB-encoded, as artists pick them; lighting
// runs on linear values and the frame is encoded back on write.
struct ColorSpace {
    static float ToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
    static float ToGamma(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }
    // Alpha stays as it is.
    static Color ToLinear(const Color& c) { return {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b), c.a}; }
    static Color ToGamma(const Color& c) { return {ToGamma(c.r), ToGamma(c.g), ToGamma(c.b), c.a}; }
};
