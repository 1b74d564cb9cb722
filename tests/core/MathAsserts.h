/*
 * Gives the math tests readable value printing and tolerance checks. Googletest finds the PrintTo
 * overloads by argument type, and both checks use them through PrintToString, so a failed
 * EXPECT_TRUE shows the operands instead of a bare false.
 */
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/core/Vector4.h"

// Full-precision printing, so a failing comparison shows more than ToString's two decimals.
inline void PrintTo(const Vector2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(const Vector3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(const Vector4& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline void PrintTo(const Quaternion& q, std::ostream* os) {
    *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

inline ::testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    // Measures straight-line distance, not each component: at the default 1e-5, errors of 8e-6 on
    // both x and y add up to about 1.13e-5 and fail.
    Vector3 d = actual - expected;
    if (d.magnitude() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " is not within " << tolerance << " of "
                                         << ::testing::PrintToString(expected);
}

// Compares what the rotations do to the three axes, independent of sign and of Quaternion's own ==.
inline ::testing::AssertionResult SameRotation(const Quaternion& actual, const Quaternion& expected,
                                               float tolerance = 1e-5f) {
    // A rotation is linear, so two that agree on these three axes agree on every vector. The
    // tolerance is a distance between turned unit axes, roughly the angle in radians.
    for (const Vector3& axis : {Vector3::right, Vector3::up, Vector3::forward}) {
        if ((actual * axis - expected * axis).magnitude() > tolerance)
            return ::testing::AssertionFailure()
                   << ::testing::PrintToString(actual) << " and " << ::testing::PrintToString(expected) << " rotate "
                   << ::testing::PrintToString(axis) << " differently";
    }
    return ::testing::AssertionSuccess();
}
