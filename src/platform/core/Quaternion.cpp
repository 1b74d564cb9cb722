/*
 * Builds, reads back and blends rotations held as four floats. Euler, AngleAxis and LookRotation
 * turn degrees or directions into a quaternion; the Euler readers go the other way through a
 * shared double-precision rotation matrix. Blending runs in a chain: RotateTowards and Slerp
 * choose t and call SlerpUnclamped, which hands nearly equal inputs to LerpUnclamped. Since q and
 * -q are the same rotation, the blends and Angle fold the sign away first. No state is kept
 * between calls.
 */
#include "platform/core/Quaternion.h"

#include <cassert>
#include <cmath>

#include "platform/core/TextFormat.h"

namespace {

constexpr double kDeg2Rad = 3.14159265358979323846 / 180.0;
constexpr double kRad2Deg = 180.0 / 3.14159265358979323846;

Quaternion Scaled(const Quaternion& q, float s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }

// The sum of two unit quaternions is generally not unit length, so both blends pass it to
// Normalize.
Quaternion Sum(const Quaternion& a, const Quaternion& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

// The rotation whose matrix has these orthonormal columns (images of right, up and forward).
Quaternion FromBasis(const Vector3& right, const Vector3& up, const Vector3& forward) {
    // For a unit quaternion the trace is 4w² - 1, so s below is 4w; the other branches get 4x, 4y
    // or 4z from the diagonal in the same way. Identity columns give trace 3, s = 4 and w = 1.
    float trace = right.x + up.y + forward.z;
    Quaternion q;
    // Divide by the largest of the four candidates to stay well conditioned.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(up.z - forward.y) / s, (forward.x - right.z) / s, (right.y - up.x) / s, 0.25f * s};
    } else if (right.x > up.y && right.x > forward.z) {
        float s = std::sqrt(1.0f + right.x - up.y - forward.z) * 2.0f;
        q = {0.25f * s, (up.x + right.y) / s, (forward.x + right.z) / s, (up.z - forward.y) / s};
    } else if (up.y > forward.z) {
        float s = std::sqrt(1.0f + up.y - right.x - forward.z) * 2.0f;
        q = {(up.x + right.y) / s, 0.25f * s, (forward.y + up.z) / s, (forward.x - right.z) / s};
    } else {
        float s = std::sqrt(1.0f + forward.z - right.x - up.y) * 2.0f;
        q = {(forward.x + right.z) / s, (forward.y + up.z) / s, 0.25f * s, (right.y - up.x) / s};
    }
    return Quaternion::Normalize(q);
}

float WrapDegrees(double degrees) {
    // fmod keeps the sign of its input: -390 becomes -30 here, then 330.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) degrees += 360.0;
    float result = static_cast<float>(degrees);
    // A tiny negative angle plus 360 can round up to exactly 360 in float.
    return result >= 360.0f ? 0.0f : result;
}

}  // namespace

namespace {

// The rotation matrix Ry * Rx * Rz of a quaternion, the entries eulerAngles reads: m12 = -sin(x),
// m02 / m22 give y, m10 / m11 give z.
struct EulerMatrix {
    double m00, m02, m10, m11, m12, m20, m22, cosX;
    bool valid;
};

EulerMatrix EulerMatrixOf(const Quaternion& q) {
    EulerMatrix m{};
    double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    // A zero quaternion cannot be scaled to unit length; valid stays false and the readers return
    // zero angles instead of dividing by 0.
    m.valid = n != 0;
    if (!m.valid) return m;
    double qx = q.x / n, qy = q.y / n, qz = q.z / n, qw = q.w / n;
    m.m00 = 1 - 2 * (qy * qy + qz * qz);
    m.m02 = 2 * (qx * qz + qw * qy);
    m.m10 = 2 * (qx * qy + qw * qz);
    m.m11 = 1 - 2 * (qx * qx + qz * qz);
    m.m12 = 2 * (qy * qz - qw * qx);
    m.m20 = 2 * (qx * qz - qw * qy);
    m.m22 = 1 - 2 * (qx * qx + qy * qy);
    // The root is never negative, which is what confines x to -90..90 when it is read back.
    m.cosX = std::sqrt(m.m02 * m.m02 + m.m22 * m.m22);
    return m;
}

// Below this cos(x) the float noise in m02, m22, m10 and m11 outweighs the angles they encode: treat it
// as gimbal lock, where only y - z (x = 90) or y + z (x = -90) matters, and put all of it in y.
bool GimbalLocked(const EulerMatrix& m) { return m.cosX < 5e-4; }

// With x = 90, m00 is cos(y - z) and m20 is -sin(y - z), so Euler(90, 50, 20) reads back as y =
// 30, z = 0.
double EulerY(const EulerMatrix& m) { return GimbalLocked(m) ? std::atan2(-m.m20, m.m00) : std::atan2(m.m02, m.m22); }

double EulerZ(const EulerMatrix& m) { return GimbalLocked(m) ? 0 : std::atan2(m.m10, m.m11); }

}  // namespace

Vector3 Quaternion::eulerAngles() const {
    EulerMatrix m = EulerMatrixOf(*this);
    if (!m.valid) return Vector3::zero;
    // atan2 stays accurate near +-90 and accepts a sine that rounding pushed past 1, where asin
    // would give NaN.
    double ex = std::atan2(-m.m12, m.cosX);
    return {WrapDegrees(ex * kRad2Deg), WrapDegrees(EulerY(m) * kRad2Deg), WrapDegrees(EulerZ(m) * kRad2Deg)};
}

// Takes the same EulerY and WrapDegrees path as eulerAngles; the bit-for-bit match depends on both
// staying in step.
float Quaternion::eulerAngleY() const {
    EulerMatrix m = EulerMatrixOf(*this);
    return m.valid ? WrapDegrees(EulerY(m) * kRad2Deg) : 0.0f;
}

float Quaternion::eulerAngleZ() const {
    EulerMatrix m = EulerMatrixOf(*this);
    return m.valid ? WrapDegrees(EulerZ(m) * kRad2Deg) : 0.0f;
}

Quaternion Quaternion::normalized() const { return Normalize(*this); }

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
    Quaternion q = normalized();
    Vector3 v{q.x, q.y, q.z};
    float sinHalf = v.magnitude();
    // The sign of w counts: a 90 degree turn about up stored as -q comes out as 270 about down.
    angle = static_cast<float>(2.0 * std::atan2(double(sinHalf), double(q.w)) * kRad2Deg);
    axis = sinHalf > 1e-7f ? v / sinHalf : Vector3::right;
}

float& Quaternion::operator[](int index) {
    assert(index >= 0 && index < 4);
    switch (index) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        default:
            return w;
    }
}

float Quaternion::operator[](int index) const {
    assert(index >= 0 && index < 4);
    switch (index) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        default:
            return w;
    }
}

std::string Quaternion::ToString() const { return TextFormat::Format("({0:F5}, {1:F5}, {2:F5}, {3:F5})", x, y, z, w); }

Quaternion Quaternion::Euler(float x, float y, float z) {
    double hx = x * kDeg2Rad * 0.5, hy = y * kDeg2Rad * 0.5, hz = z * kDeg2Rad * 0.5;
    double cx = std::cos(hx), sx = std::sin(hx);
    double cy = std::cos(hy), sy = std::sin(hy);
    double cz = std::cos(hz), sz = std::sin(hz);
    // Expanded product (cy + sy j)(cx + sx i)(cz + sz k).
    return {static_cast<float>(cy * sx * cz + sy * cx * sz), static_cast<float>(sy * cx * cz - cy * sx * sz),
            static_cast<float>(cy * cx * sz - sy * sx * cz), static_cast<float>(cy * cx * cz + sy * sx * sz)};
}

Quaternion Quaternion::Euler(const Vector3& euler) { return Euler(euler.x, euler.y, euler.z); }

Quaternion Quaternion::AngleAxis(float angle, const Vector3& axis) {
    Vector3 unit = axis.normalized();
    // Only the direction of axis matters, since it is scaled to unit length before the half-angle
    // sine is applied.
    if (unit == Vector3::zero) return identity;
    double half = angle * kDeg2Rad * 0.5;
    float s = static_cast<float>(std::sin(half));
    return {unit.x * s, unit.y * s, unit.z * s, static_cast<float>(std::cos(half))};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& upwards) {
    Vector3 f = forward.normalized();
    if (f == Vector3::zero) return identity;
    Vector3 right = Vector3::Cross(upwards.normalized(), f);
    // The cross product's length is the sine of the angle between the two directions. When it is
    // nearly 0, upwards cannot fix the roll and right has no usable direction.
    if (right.sqrMagnitude() < 1e-10f) return FromToRotation(Vector3::forward, f);
    right.Normalize();
    return FromBasis(right, Vector3::Cross(f, right), f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = from.normalized();
    Vector3 b = to.normalized();
    if (a == Vector3::zero || b == Vector3::zero) return identity;
    float dot = Vector3::Dot(a, b);
    // For opposite vectors the cross product and 1 + dot both vanish, so the general formula would
    // normalize noise or fall back to identity. A half turn has w = cos(90) = 0 and needs just a
    // perpendicular axis.
    if (dot < -1.0f + 1e-6f) {
        Vector3 axis = Vector3::Cross(Vector3::right, a);
        // Here a runs along right, so up is certain to be far from parallel to it.
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up, a);
        axis.Normalize();
        return {axis.x, axis.y, axis.z, 0};
    }
    // (sin t * axis, 1 + cos t) is the half-angle quaternion scaled by 2 cos(t/2).
    Vector3 c = Vector3::Cross(a, b);
    // At 90 degrees the cross product has length 1 and w is 1; normalizing gives 0.7071 for both,
    // the sine and cosine of 45.
    return Normalize({c.x, c.y, c.z, 1.0f + dot});
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // The relative rotation from a to b. Its absolute w picks the shorter way, so a turn of 270
    // counts as 90, and atan2 resolves small angles that acos would lose.
    Quaternion d = Inverse(a) * b;
    double vectorPart = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    return static_cast<float>(2.0 * std::atan2(vectorPart, std::fabs(double(d.w))) * kRad2Deg);
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    float dot = Dot(a, b);
    Quaternion target = dot < 0 ? Scaled(b, -1.0f) : b;
    dot = Mathf::Abs(dot);
    // Nearly parallel: sin(theta) is too small to divide by, and a straight blend is just as good.
    if (dot > 0.9995f) return LerpUnclamped(a, target, t);
    double theta = std::acos(double(dot));
    double sinTheta = std::sin(theta);
    // The weights trace the arc at constant speed: with theta = 60 degrees and t = 0.5 both are
    // sin(30) / sin(60), about 0.577.
    float wa = static_cast<float>(std::sin((1.0 - t) * theta) / sinTheta);
    float wb = static_cast<float>(std::sin(t * theta) / sinTheta);
    return Normalize(Sum(Scaled(a, wa), Scaled(target, wb)));
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    // Without the flip, inputs near q and -q would nearly cancel at t = 0.5 instead of blending to
    // the same rotation.
    Quaternion target = Dot(a, b) < 0 ? Scaled(b, -1.0f) : b;
    return Normalize(Sum(Scaled(a, 1.0f - t), Scaled(target, t)));
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Avoids dividing by zero below.
    if (angle == 0) return to;
    // With 90 degrees left and a step of 30, t is 1/3; a step larger than the angle is capped at
    // 1. A negative step gives a negative t and turns away from to.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    float length = std::sqrt(Dot(q, q));
    if (length < 1e-6f) return identity;
    return Scaled(q, 1.0f / length);
}
