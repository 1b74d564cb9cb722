#pragma once

#include <string>

#include "platform/core/Vector3.h"

// A rotation as a unit quaternion. Angles at the API are degrees; positive angles follow the left-handed frame,
// so a positive rotation about up turns forward toward right. Default-constructed is identity, not all zeros.
struct Quaternion {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    static const Quaternion identity;

    // Angles that Euler() turns back into this rotation, each in [0, 360). x is kept within +-90 (as 0..90 and
    // 270..360); at gimbal lock (x = +-90) all yaw goes to y and z is 0.
    Vector3 eulerAngles() const;
    // eulerAngles().y and .z to the bit, without working out the other two.
    float eulerAngleY() const;
    float eulerAngleZ() const;
    Quaternion normalized() const;
    // Angle in degrees (0..360) about a unit axis; identity gives angle 0 about right.
    void ToAngleAxis(float& angle, Vector3& axis) const;
    // 0..3 are x, y, z, w; other indices are a programming error.
    float& operator[](int index);
    float operator[](int index) const;
    // "(0.00000, 0.00000, 0.00000, 1.00000)"
    std::string ToString() const;

    // Rotates by z first, then x, then y: Euler(x, y, z) == AngleAxis(y, up) * AngleAxis(x, right) *
    // AngleAxis(z, forward). So y is heading, x pitch (positive pitches forward down), z roll.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(const Vector3& euler);
    // A zero axis gives identity.
    static Quaternion AngleAxis(float angle, const Vector3& axis);
    // Turns +z to forward with +y as close to upwards as possible. A zero forward gives identity; a forward
    // parallel to upwards gives the smallest rotation from +z to forward.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& upwards = Vector3::up);
    // Smallest rotation taking from's direction to to's. Opposite vectors turn 180 degrees about some
    // perpendicular axis; a zero vector gives identity.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    // Degrees (0..180) between two rotations.
    static float Angle(const Quaternion& a, const Quaternion& b);
    static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Both interpolations take the short way round; Slerp and Lerp clamp t to 0..1.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Normalized linear blend: cheaper than Slerp, not constant speed.
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion Inverse(const Quaternion& rotation);
    // Steps from toward to by at most maxDegreesDelta without passing it.
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
    // A (near) zero quaternion gives identity.
    static Quaternion Normalize(const Quaternion& q);

    // (a * b) rotates by b, then by a.
    friend constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    // Rotates the vector; q must be unit length.
    friend constexpr Vector3 operator*(const Quaternion& q, const Vector3& v) {
        Vector3 axis{q.x, q.y, q.z};
        Vector3 t = 2.0f * Vector3::Cross(axis, v);
        return v + q.w * t + Vector3::Cross(axis, t);
    }
    // Same rotation within about 0.16 degrees; q and -q count as equal.
    friend constexpr bool operator==(const Quaternion& a, const Quaternion& b) {
        return Mathf::Abs(Dot(a, b)) > 1.0f - 1e-6f;
    }
    friend constexpr bool operator!=(const Quaternion& a, const Quaternion& b) { return !(a == b); }
};

inline constexpr Quaternion Quaternion::identity{0, 0, 0, 1};

// Inline: every move between world and local space inverts a rotation.
inline Quaternion Quaternion::Inverse(const Quaternion& rotation) {
    float sqrLength = Dot(rotation, rotation);
    if (sqrLength == 0) return identity;
    float scale = 1.0f / sqrLength;
    return {-rotation.x * scale, -rotation.y * scale, -rotation.z * scale, rotation.w * scale};
}
