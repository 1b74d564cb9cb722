#include "platform/physics/BoxSeparation.h"

#include <algorithm>
#include <cmath>
#include <limits>

float BoxSeparation(const OrientedBox& a, const OrientedBox& b) {
    const Vector3 between = b.centre - a.centre;
    float widest = -std::numeric_limits<float>::max();
    auto along = [&](Vector3 axis) {
        const float length = axis.magnitude();
        // Edges nearly parallel give no axis of their own; their faces' axes already stand for it.
        if (length < 1e-6f) return;
        axis = axis / length;
        float reach = 0;
        for (int i = 0; i < 3; ++i)
            reach += a.half[i] * std::fabs(Vector3::Dot(a.axes[i], axis)) +
                     b.half[i] * std::fabs(Vector3::Dot(b.axes[i], axis));
        widest = std::max(widest, std::fabs(Vector3::Dot(between, axis)) - reach);
    };
    for (const Vector3& axis : a.axes) along(axis);
    for (const Vector3& axis : b.axes) along(axis);
    for (const Vector3& edgeA : a.axes)
        for (const Vector3& edgeB : b.axes) along(Vector3::Cross(edgeA, edgeB));
    return widest;
}
