#pragma once

#include "platform/physics/Collider.h"

// A capsule around `center` (local) along the local axis `direction`
// (0 x, 1 y, 2 z); `height` is end to end, caps included.
class CapsuleCollider final : public Collider {
    PITLANE_OBJECT(CapsuleCollider, Collider)
public:
    Vector3 center;
    float radius = 0.5f;
    float height = 2;
    int direction = 1;

    std::unique_ptr<ColliderShape> BuildShape(const Vector3& scale) const override;
    ShapeKey shapeKey() const override;
};
