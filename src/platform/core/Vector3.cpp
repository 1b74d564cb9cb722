/*
 * Holds the out-of-line Vector3 operations: indexing, text, stepping, angles, projection and
 * damping. Angles rest on Cross and Dot, ProjectOnPlane on Project, and SmoothDamp on
 * ClampMagnitude. Damping state lives with the caller in currentVelocity.
 */
#include "platform/core/Vector3.h"

#include <cassert>

#include "platform/core/TextFormat.h"

float& Vector3::operator[](int index) {
    assert(index >= 0 && index < 3);
    return index == 0 ? x : (index == 1 ? y : z);
}

float Vector3::operator[](int index) const {
    assert(index >= 0 && index < 3);
    return index == 0 ? x : (index == 1 ? y : z);
}

std::string Vector3::ToString() const { return TextFormat::Format("({0:0.00}, {1:0.00}, {2:0.00})", x, y, z); }

float Vector3::Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }

Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
    Vector3 toTarget = target - current;
    float distance = toTarget.magnitude();
    // Returning target itself avoids rounding error on arrival, and the zero test keeps a negative
    // step from dividing by zero.
    if (distance <= maxDistanceDelta || distance == 0) return target;
    return current + toTarget / distance * maxDistanceDelta;
}

float Vector3::Angle(const Vector3& from, const Vector3& to) {
    // atan2 keeps full precision near 0 and 180 degrees, where acos of the dot product does not.
    return std::atan2(Cross(from, to).magnitude(), Dot(from, to)) * Mathf::Rad2Deg;
}

// The size is the full angle between the vectors; axis supplies just the sign, so its length
// doesn't matter. Forward to right about up has the cross product (0, 1, 0) and gives 90.
float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::Project(const Vector3& vector, const Vector3& onNormal) {
    float sqrLength = onNormal.sqrMagnitude();
    // Too short a normal has no usable direction, and dividing by its squared length could blow
    // up.
    if (sqrLength < 1e-15f) return zero;
    // Dividing by the squared length lets onNormal have other lengths than 1: (3, 4, 0) onto (2,
    // 0, 0) is 6 / 4 * 2, or (3, 0, 0).
    return onNormal * (Dot(vector, onNormal) / sqrLength);
}

// A near-zero planeNormal leaves vector unchanged, because Project then returns zero.
Vector3 Vector3::ProjectOnPlane(const Vector3& vector, const Vector3& planeNormal) {
    return vector - Project(vector, planeNormal);
}

Vector3 Vector3::Reflect(const Vector3& inDirection, const Vector3& inNormal) {
    return inDirection - 2.0f * Dot(inNormal, inDirection) * inNormal;
}

Vector3 Vector3::ClampMagnitude(const Vector3& vector, float maxLength) {
    float sqrLength = vector.sqrMagnitude();
    if (sqrLength <= maxLength * maxLength) return vector;
    return vector / std::sqrt(sqrLength) * maxLength;
}

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    // Written as a negation so that NaN is caught too; currentVelocity stays as it was.
    if (!(deltaTime > 0)) return current;
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    // Limits how far ahead the spring pulls: maxSpeed 10 and smoothTime 0.5 put clampedTarget at
    // most 5 units from current.
    Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
    Vector3 clampedTarget = current - change;
    Vector3 temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    Vector3 output = clampedTarget + (change + temp) * decay;
    // Tested against the real target, not clampedTarget, so a speed-limited step isn't taken for
    // an overshoot.
    if (Dot(target - current, output - target) > 0) {
        output = target;
        currentVelocity = zero;
    }
    return output;
}
