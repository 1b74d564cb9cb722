/*
 * Grows, tests and transforms axis-aligned boxes. Both Encapsulate forms go through SetMinMax,
 * which turns two corners back into centre and half size.
 */
#include "platform/core/Bounds.h"

void Bounds::SetMinMax(const Vector3& min, const Vector3& max) {
    // Corners at 2 and 6 on an axis give half size 2 and centre 4. Min must not exceed max, or the
    // half size turns negative.
    extents = (max - min) * 0.5f;
    center = min + extents;
}

void Bounds::Encapsulate(const Vector3& point) { SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point)); }

void Bounds::Encapsulate(const Bounds& other) {
    SetMinMax(Vector3::Min(min(), other.min()), Vector3::Max(max(), other.max()));
}

bool Bounds::Contains(const Vector3& p) const {
    Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Boxes that only touch count as intersecting, since every comparison includes equality.
bool Bounds::Intersects(const Bounds& o) const {
    Vector3 aLo = min(), aHi = max(), bLo = o.min(), bHi = o.max();
    return aLo.x <= bHi.x && aHi.x >= bLo.x && aLo.y <= bHi.y && aHi.y >= bLo.y && aLo.z <= bHi.z && aHi.z >= bLo.z;
}

Bounds Bounds::Transformed(const Matrix4x4& m) const {
    // Arvo's method: the new half size is the absolute matrix applied to the old one.
    Bounds result;
    result.center = m.MultiplyPoint3x4(center);
    for (int row = 0; row < 3; ++row) {
        // Half sizes of 1 turned 45 degrees about z grow to 0.707 + 0.707 = 1.414 on x and y.
        result.extents[row] =
            Mathf::Abs(m(row, 0)) * extents.x + Mathf::Abs(m(row, 1)) * extents.y + Mathf::Abs(m(row, 2)) * extents.z;
    }
    return result;
}
