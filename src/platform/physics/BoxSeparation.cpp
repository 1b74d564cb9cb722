#include "platform/physics/BoxSeparation.h"

#include <algorithm>
#include <cmath>

float BoxSeparation(const OrientedBox& a, const OrientedBox& b, float enough) {
    const Vector3 between = b.centre - a.centre;
    float widest = -std::numeric_limits<float>::max();
    // The gap along a unit axis: how far apart the centres are less how far both boxes reach.
    auto gap = [&](const Vector3& axis) {
        float reach = 0;
        for (int i = 0; i < 3; ++i)
            reach += a.half[i] * std::fabs(Vector3::Dot(a.axes[i], axis)) +
                     b.half[i] * std::fabs(Vector3::Dot(b.axes[i], axis));
        return std::fabs(Vector3::Dot(between, axis)) - reach;
    };
    for (const Vector3& axis : a.axes)
        if ((widest = std::max(widest, gap(axis))) >= enough) return widest;
    for (const Vector3& axis : b.axes)
        if ((widest = std::max(widest, gap(axis))) >= enough) return widest;
    for (const Vector3& edgeA : a.axes)
        for (const Vector3& edgeB : b.axes) {
            const Vector3 axis = Vector3::Cross(edgeA, edgeB);
            const float length = axis.magnitude();
            // Edges nearly parallel give no axis of their own; their faces' axes already stand for it.
            if (length < 1e-6f) continue;
            if ((widest = std::max(widest, gap(axis / length))) >= enough) return widest;
        }
    return widest;
}

namespace {

constexpr float kSurelyInside = 0.01f;

bool CentreInside(const OrientedBox& box, const Vector3& point) {
    const Vector3 offset = point - box.centre;
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(Vector3::Dot(offset, box.axes[i])) <= box.half[i] - kSurelyInside)) return false;
    return true;
}

}  // namespace

bool BoxesSurelyOverlap(const OrientedBox& a, const OrientedBox& b) {
    return CentreInside(a, b.centre) || CentreInside(b, a.centre);
}
