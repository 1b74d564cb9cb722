/*
 * Turns a box's centre and size into a Bullet box shape at a given scale. The setters store a
 * value and then call MarkChanged(), and shapeKey() holds the same fields that BuildShape() reads.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(BoxCollider)
void BoxCollider::Reflect(TypeBuilder<BoxCollider>& type) {
    type.Field("center", &BoxCollider::center_).Field("size", &BoxCollider::size_);
}

void BoxCollider::SetCenter(const Vector3& center) {
    center_ = center;
    MarkChanged();
}

void BoxCollider::SetSize(const Vector3& size) {
    size_ = size;
    MarkChanged();
}

std::unique_ptr<ColliderShape> BoxCollider::BuildShape(const Vector3& scale) const {
    Vector3 half = Vector3::Scale(size_, scale) * 0.5f;
    // The sign is dropped, so size 2 at scale -3 gives a half extent of 3.
    half = Vector3(Mathf::Abs(half.x), Mathf::Abs(half.y), Mathf::Abs(half.z));
    auto shape = std::make_unique<ColliderShape>();
    // Bullet keeps a margin inside the box; a thin box must still have room for it.
    float margin = Mathf::Min(0.04f, Mathf::Min(half.x, Mathf::Min(half.y, half.z)) * 0.5f);
    auto box = std::make_unique<btBoxShape>(ToBt(half));
    // A smallest half extent of 0.02 gives margin 0.01; a flat box still gets 0.001.
    box->setMargin(std::max(margin, 0.001f));
    shape->shape = std::move(box);
    shape->offset.setOrigin(ToBt(Vector3::Scale(center_, scale)));
    shape->volume = 8 * half.x * half.y * half.z;
    return shape;
}

Collider::ShapeKey BoxCollider::shapeKey() const {
    return {1, center_.x, center_.y, center_.z, size_.x, size_.y, size_.z, 0};
}
