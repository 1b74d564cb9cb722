/*
 * Stores four float channels and does blending, tinting and arithmetic on them inline. Results are
 * not clamped, so values may leave 0..1 between steps. Alpha takes part in the arithmetic just
 * like the other three channels. Conversions to and from Vector4 are explicit, and equality is
 * worked out through them.
 */
#pragma once

#include <string>

#include "platform/core/Mathf.h"
#include "platform/core/Vector4.h"

// Linear RGBA with float channels, nominally 0..1 (HDR values above 1 are allowed). Default-constructed is
// clear (all zeros).
struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    constexpr Color() = default;
    // Three arguments give an opaque colour, unlike the default constructor, which leaves alpha at
    // 0.
    constexpr Color(float r, float g, float b, float a = 1.0f) : r(r), g(g), b(b), a(a) {}
    explicit constexpr Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    explicit constexpr operator Vector4() const { return {r, g, b, a}; }

    // Only declared here, because Color is still incomplete inside its own body; the values follow
    // the struct.
    static const Color white;
    static const Color black;
    static const Color red;
    static const Color green;
    static const Color blue;
    static const Color yellow;
    static const Color cyan;
    static const Color magenta;
    static const Color gray;
    static const Color grey;
    static const Color clear;

    // 0..3 are r, g, b, a; other indices are a programming error.
    float& operator[](int index);
    float operator[](int index) const;
    // Perceived brightness (Rec. 601 weights).
    constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    // "RGBA(1.000, 0.500, 0.000, 1.000)"
    std::string ToString() const;

    // t is clamped to 0..1.
    static constexpr Color Lerp(const Color& a, const Color& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // A t outside 0..1 extrapolates: from 0.2 to 0.6, t = 1.5 gives 0.8.
    static constexpr Color LerpUnclamped(const Color& a, const Color& b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }

    // Two opaque colours add up to an alpha of 2.
    friend constexpr Color operator+(const Color& a, const Color& b) {
        return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
    }
    // Subtracting one opaque colour from another leaves an alpha of 0.
    friend constexpr Color operator-(const Color& a, const Color& b) {
        return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
    }
    // Channel by channel, as a tint.
    friend constexpr Color operator*(const Color& a, const Color& b) {
        // White leaves the other colour unchanged, and an alpha of 0.5 halves the other alpha.
        return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
    }
    // Alpha is scaled too: opaque white times 0.5 is a half-transparent grey.
    friend constexpr Color operator*(const Color& a, float f) { return {a.r * f, a.g * f, a.b * f, a.a * f}; }
    friend constexpr Color operator*(float f, const Color& a) { return {a.r * f, a.g * f, a.b * f, a.a * f}; }
    friend constexpr Color operator/(const Color& a, float f) { return {a.r / f, a.g / f, a.b / f, a.a / f}; }
    // The compound forms reuse the binary operators, so both treat alpha and range alike.
    constexpr Color& operator+=(const Color& o) { return *this = *this + o; }
    constexpr Color& operator-=(const Color& o) { return *this = *this - o; }
    constexpr Color& operator*=(const Color& o) { return *this = *this * o; }
    constexpr Color& operator*=(float f) { return *this = *this * f; }
    constexpr Color& operator/=(float f) { return *this = *this / f; }
    // Approximate, like Vector4's ==.
    friend constexpr bool operator==(const Color& a, const Color& b) { return Vector4(a) == Vector4(b); }
    friend constexpr bool operator!=(const Color& a, const Color& b) { return !(a == b); }
};

// Inline lets every source file that includes this header share one definition of each constant.
inline constexpr Color Color::white{1, 1, 1, 1};
inline constexpr Color Color::black{0, 0, 0, 1};
inline constexpr Color Color::red{1, 0, 0, 1};
inline constexpr Color Color::green{0, 1, 0, 1};
inline constexpr Color Color::blue{0, 0, 1, 1};
inline constexpr Color Color::yellow{1, 1, 0, 1};
inline constexpr Color Color::cyan{0, 1, 1, 1};
inline constexpr Color Color::magenta{1, 0, 1, 1};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f, 1};
// Differs from black only in its alpha.
inline constexpr Color Color::clear{0, 0, 0, 0};
