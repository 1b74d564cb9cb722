#pragma once

#include "platform/physics/Collider.h"

// A box around `center` (local), `size` across in local units.
class BoxCollider final : public Collider {
    PITLANE_OBJECT(BoxCollider, Collider)
public:
    Vector3 center;
    Vector3 size = Vector3::one;

    std::unique_ptr<ColliderShape> BuildShape(const Vector3& scale) const override;
    ShapeKey shapeKey() const override;
};
