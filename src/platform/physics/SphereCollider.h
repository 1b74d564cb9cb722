#pragma once

#include "platform/physics/Collider.h"

// A ball around `center` (local); the largest axis of the scale grows it.
class SphereCollider final : public Collider {
    PITLANE_OBJECT(SphereCollider, Collider)
public:
    Vector3 center() const { return center_; }
    float radius() const { return radius_; }
    void SetCenter(const Vector3& center);
    void SetRadius(float radius);

    std::unique_ptr<ColliderShape> BuildShape(const Vector3& scale) const override;
    ShapeKey shapeKey() const override;

private:
    Vector3 center_;
    float radius_ = 0.5f;
};
