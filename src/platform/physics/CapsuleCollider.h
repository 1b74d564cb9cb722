#pragma once

#include "platform/physics/Collider.h"

// A capsule around `center` (local) along the local axis `direction`
// (0 x, 1 y, 2 z); `height` is end to end, caps included.
class CapsuleCollider final : public Collider {
    PITLANE_OBJECT(CapsuleCollider, Collider)
public:
    Vector3 center() const { return center_; }
    float radius() const { return radius_; }
    float height() const { return height_; }
    int direction() const { return direction_; }
    void SetCenter(const Vector3& center);
    void SetRadius(float radius);
    void SetHeight(float height);
    void SetDirection(int direction);

    std::unique_ptr<ColliderShape> BuildShape(const Vector3& scale) const override;
    ShapeKey shapeKey() const override;

private:
    Vector3 center_;
    float radius_ = 0.5f;
    float height_ = 2;
    int direction_ = 1;
};
