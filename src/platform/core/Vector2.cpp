/*
 * Holds the Vector2 operations that need square roots, trigonometry, asserts or text. They are
 * built on the inline operators, Dot and the magnitudes from the header. SmoothDamp is the one
 * with state across calls, which the caller keeps in currentVelocity.
 */
#include "platform/core/Vector2.h"

#include <cassert>

#include "platform/core/TextFormat.h"

Vector2 Vector2::normalized() const {
    float length = magnitude();
    // The threshold keeps tiny lengths out of the division; a NaN length fails the test too and
    // gives zero.
    return length > 1e-5f ? *this / length : zero;
}

float& Vector2::operator[](int index) {
    assert(index >= 0 && index < 2);
    return index == 0 ? x : y;
}

float Vector2::operator[](int index) const {
    assert(index >= 0 && index < 2);
    return index == 0 ? x : y;
}

std::string Vector2::ToString() const { return TextFormat::Format("({0:0.00}, {1:0.00})", x, y); }

float Vector2::Distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }

Vector2 Vector2::MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
    Vector2 toTarget = target - current;
    float distance = toTarget.magnitude();
    // The zero test matters when maxDistanceDelta is negative, as the division below would
    // otherwise be 0 / 0.
    if (distance <= maxDistanceDelta || distance == 0) return target;
    return current + toTarget / distance * maxDistanceDelta;
}

float Vector2::Angle(const Vector2& from, const Vector2& to) {
    // atan2 keeps full precision near 0 and 180 degrees, where acos of the dot product does not.
    float cross = from.x * to.y - from.y * to.x;
    // Both inputs carry the same factor, the product of the lengths, so neither vector has to be
    // normalized.
    return std::atan2(Mathf::Abs(cross), Dot(from, to)) * Mathf::Rad2Deg;
}

float Vector2::SignedAngle(const Vector2& from, const Vector2& to) {
    return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
}

Vector2 Vector2::Reflect(const Vector2& inDirection, const Vector2& inNormal) {
    return inDirection - 2.0f * Dot(inNormal, inDirection) * inNormal;
}

Vector2 Vector2::ClampMagnitude(const Vector2& vector, float maxLength) {
    float sqrLength = vector.sqrMagnitude();
    // Comparing squares saves the root for vectors within the limit, and an infinite maxLength
    // returns vector unchanged.
    if (sqrLength <= maxLength * maxLength) return vector;
    return vector / std::sqrt(sqrLength) * maxLength;
}

Vector2 Vector2::SmoothDamp(const Vector2& current, const Vector2& target, Vector2& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    if (!(deltaTime > 0)) return current;
    // Same spring as Mathf::SmoothDamp, with the speed limit and overshoot test done on the whole vector.
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates exp(-x): smoothTime 0.2 and deltaTime 0.02 give x = 0.2 and decay of about
    // 0.819.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector2 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
    Vector2 clampedTarget = current - change;
    Vector2 temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    Vector2 output = clampedTarget + (change + temp) * decay;
    // Positive when output lies beyond target as seen from current; snapping and clearing the
    // velocity prevents a swing back.
    if (Dot(target - current, output - target) > 0) {
        output = target;
        currentVelocity = zero;
    }
    return output;
}
