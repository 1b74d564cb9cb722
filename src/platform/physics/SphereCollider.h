#pragma once

#include "platform/physics/Collider.h"

// A ball around `center` (local); the largest axis of the scale grows it.
class SphereCollider final : public Collider {
    PITLANE_OBJECT(SphereCollider, Collider)
public:
    Vector3 center;
    float radius = 0.5f;

    std::unique_ptr<ColliderShape> BuildShape(const Vector3& scale) const override;
    ShapeKey shapeKey() const override;
};
