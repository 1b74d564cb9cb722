#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Color.h"

// RGBA with a byte per channel: texture pixels and vertex colours. Default-constructed is all zeros.
struct Color32 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : r(r), g(g), b(b), a(a) {}
    // Each channel is clamped to 0..1, scaled by 255 and rounded to nearest (halves to even).
    explicit Color32(const Color& color);
    // Each channel divided by 255.
    explicit constexpr operator Color() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

    // Blends in float and rounds back; t is clamped to 0..1.
    static Color32 Lerp(const Color32& a, const Color32& b, float t);
    // "RGBA(255, 128, 0, 255)"
    std::string ToString() const;

    friend constexpr bool operator==(const Color32&, const Color32&) = default;
};
