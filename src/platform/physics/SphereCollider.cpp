/*
 * Turns a centre and radius into a Bullet sphere under the object's scale, and reports changes so
 * the shape can be built anew.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(SphereCollider)
void SphereCollider::Reflect(TypeBuilder<SphereCollider>& type) {
    type.Field("center", &SphereCollider::center_).Field("radius", &SphereCollider::radius_);
}

void SphereCollider::SetCenter(const Vector3& center) {
    center_ = center;
    MarkChanged();
}

void SphereCollider::SetRadius(float radius) {
    radius_ = radius;
    MarkChanged();
}

std::unique_ptr<ColliderShape> SphereCollider::BuildShape(const Vector3& scale) const {
    // A sphere cannot stretch, so the largest axis wins: radius 0.5 under scale (1, -3, 2) becomes
    // 1.5. The centre still scales per axis, sign included. The floor keeps a zero radius or scale
    // from giving an empty shape.
    float grow = Mathf::Max(Mathf::Abs(scale.x), Mathf::Max(Mathf::Abs(scale.y), Mathf::Abs(scale.z)));
    float r = Mathf::Max(Mathf::Abs(radius_) * grow, 1e-4f);
    auto shape = std::make_unique<ColliderShape>();
    shape->shape = std::make_unique<btSphereShape>(r);
    shape->offset.setOrigin(ToBt(Vector3::Scale(center_, scale)));
    shape->volume = 4.0f / 3.0f * Mathf::PI * r * r * r;
    return shape;
}

Collider::ShapeKey SphereCollider::shapeKey() const { return {2, center_.x, center_.y, center_.z, radius_, 0, 0, 0}; }
