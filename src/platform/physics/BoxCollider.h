/*
 * Declares the box collider: its setters report changes, and BuildShape() and shapeKey() give the
 * physics its shape and the values that shape depends on.
 */
#pragma once

#include "platform/physics/Collider.h"

// A box around `center` (local), `size` across in local units.
class BoxCollider final : public Collider {
    PITLANE_OBJECT(BoxCollider, Collider)
public:
    Vector3 center() const { return center_; }
    Vector3 size() const { return size_; }
    void SetCenter(const Vector3& center);
    void SetSize(const Vector3& size);

    std::unique_ptr<ColliderShape> BuildShape(const Vector3& scale) const override;
    ShapeKey shapeKey() const override;

private:
    Vector3 center_;
    Vector3 size_ = Vector3::one;
};
