/*
 * A plain value type of two floats with its arithmetic inline, mostly constexpr so that it also
 * works in constant expressions. Functions return new vectors, except for Normalize() without
 * arguments, the compound assignments and the writable index, which change the object itself.
 * Equality is approximate, which makes it unsuitable for hashing or exact change tests.
 */
#pragma once

#include <string>

#include "platform/core/Mathf.h"

// A 2-D point or direction: x right, y up (screen and UI space, track maps).
struct Vector2 {
    float x = 0;
    float y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : x(x), y(y) {}

    // Declared const here and defined after the struct, because the type is still incomplete at
    // this point and can't have constexpr members of itself.
    static const Vector2 zero;
    static const Vector2 one;
    static const Vector2 up;
    static const Vector2 down;
    static const Vector2 left;
    static const Vector2 right;

    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Cheaper than magnitude for comparing lengths; compare it with the squared limit.
    constexpr float sqrMagnitude() const { return x * x + y * y; }
    // Unit length, or zero for vectors shorter than 1e-5.
    Vector2 normalized() const;
    // Works in place, whereas the static overload taking a vector returns a copy.
    void Normalize() { *this = normalized(); }
    // 0 is x, 1 is y; other indices are a programming error.
    float& operator[](int index);
    float operator[](int index) const;
    // "(1.00, 2.00)"
    std::string ToString() const;

    static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float Distance(const Vector2& a, const Vector2& b);
    static Vector2 Normalize(const Vector2& v) { return v.normalized(); }
    // t is clamped to 0..1.
    static constexpr Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // Values of t outside 0..1 extrapolate: from 2 to 4 with t = 1.5 gives 5.
    static constexpr Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    // Lands exactly on target once it is within maxDistanceDelta. From (0, 0) to (3, 4) a step of
    // 2 gives (1.2, 1.6); a negative step moves away.
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta);
    // Unsigned, in degrees (0..180).
    static float Angle(const Vector2& from, const Vector2& to);
    // Positive counter-clockwise, in degrees (-180..180).
    static float SignedAngle(const Vector2& from, const Vector2& to);
    // inNormal must be unit length, since the correction grows with its squared length. (1, -1)
    // against (0, 1) gives (1, 1).
    static Vector2 Reflect(const Vector2& inDirection, const Vector2& inNormal);
    // Rotated 90 degrees counter-clockwise.
    static constexpr Vector2 Perpendicular(const Vector2& direction) { return {-direction.y, direction.x}; }
    static constexpr Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
    static Vector2 ClampMagnitude(const Vector2& vector, float maxLength);
    // Works per axis, so the result can be neither input: (1, 5) and (3, 2) give (1, 2).
    static constexpr Vector2 Min(const Vector2& a, const Vector2& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
    }
    static constexpr Vector2 Max(const Vector2& a, const Vector2& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
    }
    // Pass the same currentVelocity on every call of one motion, as it is both read and updated.
    // The default deltaTime is read anew at each call.
    static Vector2 SmoothDamp(const Vector2& current, const Vector2& target, Vector2& currentVelocity, float smoothTime,
                              float maxSpeed = Mathf::Infinity, float deltaTime = Time::deltaTime);

    friend constexpr Vector2 operator+(const Vector2& a, const Vector2& b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2 operator-(const Vector2& a, const Vector2& b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vector2 operator-(const Vector2& a) { return {-a.x, -a.y}; }
    friend constexpr Vector2 operator*(const Vector2& a, float d) { return {a.x * d, a.y * d}; }
    friend constexpr Vector2 operator*(float d, const Vector2& a) { return {a.x * d, a.y * d}; }
    friend constexpr Vector2 operator/(const Vector2& a, float d) { return {a.x / d, a.y / d}; }
    constexpr Vector2& operator+=(const Vector2& b) { return *this = *this + b; }
    constexpr Vector2& operator-=(const Vector2& b) { return *this = *this - b; }
    constexpr Vector2& operator*=(float d) { return *this = *this * d; }
    constexpr Vector2& operator/=(float d) { return *this = *this / d; }
    // Approximate: equal when closer than 1e-5.
    friend constexpr bool operator==(const Vector2& a, const Vector2& b) { return (a - b).sqrMagnitude() < 1e-10f; }
    // True when a component is NaN, even against itself. Closeness doesn't chain: x values 0,
    // 0.8e-5 and 1.6e-5 match their neighbours, but the first and last differ.
    friend constexpr bool operator!=(const Vector2& a, const Vector2& b) { return !(a == b); }
};

// inline gives the constants one definition across all files that include this header.
inline constexpr Vector2 Vector2::zero{0, 0};
inline constexpr Vector2 Vector2::one{1, 1};
inline constexpr Vector2 Vector2::up{0, 1};
inline constexpr Vector2 Vector2::down{0, -1};
inline constexpr Vector2 Vector2::left{-1, 0};
inline constexpr Vector2 Vector2::right{1, 0};
