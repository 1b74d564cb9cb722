/*
 * Builds a Bullet capsule from radius, height and axis at a given scale. The setters store the raw
 * values and report the change; BuildShape() does the clamping, so out-of-range values stay
 * visible in the fields and in shapeKey().
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(CapsuleCollider)
void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& type) {
    type.Field("center", &CapsuleCollider::center_)
        .Field("radius", &CapsuleCollider::radius_)
        .Field("height", &CapsuleCollider::height_)
        .Field("direction", &CapsuleCollider::direction_);
}

void CapsuleCollider::SetCenter(const Vector3& center) {
    center_ = center;
    MarkChanged();
}

void CapsuleCollider::SetRadius(float radius) {
    radius_ = radius;
    MarkChanged();
}

void CapsuleCollider::SetHeight(float height) {
    height_ = height;
    MarkChanged();
}

void CapsuleCollider::SetDirection(int direction) {
    direction_ = direction;
    MarkChanged();
}

std::unique_ptr<ColliderShape> CapsuleCollider::BuildShape(const Vector3& scale) const {
    int axis = Mathf::Clamp(direction_, 0, 2);
    Vector3 s(Mathf::Abs(scale.x), Mathf::Abs(scale.y), Mathf::Abs(scale.z));
    float along = s[axis];
    // The larger of the two cross scales sets the radius, since a capsule's section stays round:
    // scale (2, 1, 3) along y gives 3.
    float across = axis == 0 ? Mathf::Max(s.y, s.z) : axis == 1 ? Mathf::Max(s.x, s.z) : Mathf::Max(s.x, s.y);
    float r = Mathf::Max(Mathf::Abs(radius_) * across, 1e-4f);
    // Bullet wants the length between the cap centres: radius 0.5 and height 2 give 1. A height
    // below the diameter gives 0, a sphere.
    float length = Mathf::Max(Mathf::Abs(height_) * along - 2 * r, 0.0f);
    auto shape = std::make_unique<ColliderShape>();
    if (axis == 0)
        shape->shape = std::make_unique<btCapsuleShapeX>(r, length);
    else if (axis == 1)
        shape->shape = std::make_unique<btCapsuleShape>(r, length);
    else
        shape->shape = std::make_unique<btCapsuleShapeZ>(r, length);
    shape->offset.setOrigin(ToBt(Vector3::Scale(center_, scale)));
    // Cylinder plus the two caps, which together make one sphere.
    shape->volume = Mathf::PI * r * r * (length + 4.0f / 3.0f * r);
    return shape;
}

Collider::ShapeKey CapsuleCollider::shapeKey() const {
    return {3, center_.x, center_.y, center_.z, radius_, height_, static_cast<float>(direction_), 0};
}
