/*
 * Holds the Vector4 operations that aren't inline, with lengths tested before each division so
 * that tiny or zero vectors give a defined result.
 */
#include "platform/core/Vector4.h"

#include <cassert>

#include "platform/core/TextFormat.h"

Vector4 Vector4::normalized() const {
    float length = magnitude();
    return length > 1e-5f ? *this / length : zero;
}

float& Vector4::operator[](int index) {
    assert(index >= 0 && index < 4);
    switch (index) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        // With NDEBUG the assert is gone, and an index outside 0..2 then lands on w.
        default:
            return w;
    }
}

float Vector4::operator[](int index) const {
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

std::string Vector4::ToString() const {
    return TextFormat::Format("({0:0.00}, {1:0.00}, {2:0.00}, {3:0.00})", x, y, z, w);
}

float Vector4::Distance(const Vector4& a, const Vector4& b) { return (a - b).magnitude(); }

Vector4 Vector4::MoveTowards(const Vector4& current, const Vector4& target, float maxDistanceDelta) {
    Vector4 toTarget = target - current;
    float distance = toTarget.magnitude();
    // The zero test still matters when maxDistanceDelta is negative, since equal points would
    // otherwise divide by zero. A negative step moves away from a distinct target.
    if (distance <= maxDistanceDelta || distance == 0) return target;
    return current + toTarget / distance * maxDistanceDelta;
}

Vector4 Vector4::Project(const Vector4& a, const Vector4& b) {
    float sqrLength = b.sqrMagnitude();
    // This is a squared length, so the cut-off is a length of about 3.2e-8.
    if (sqrLength < 1e-15f) return zero;
    return b * (Dot(a, b) / sqrLength);
}
