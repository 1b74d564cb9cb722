#include "platform/physics/CompoundBoxCollider.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(CompoundBoxCollider)
void CompoundBoxCollider::Reflect(TypeBuilder<CompoundBoxCollider>&) {}

void CompoundBoxCollider::AddBox(const Vector3& center, const Quaternion& rotation, const Vector3& size) {
    boxes.push_back(Box{center, rotation, size});
    MarkModified();
}

void CompoundBoxCollider::MarkModified() {
    ++version_;
    MarkChanged();
}

std::unique_ptr<ColliderShape> CompoundBoxCollider::BuildShape(const Vector3& scale) const {
    if (boxes.empty()) return nullptr;
    auto shape = std::make_unique<ColliderShape>();
    // Its own tree over the boxes, so rays and contacts only visit the few nearby.
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(boxes.size()));
    for (const Box& box : boxes) {
        Vector3 half = Vector3::Scale(box.size, scale) * 0.5f;
        half = Vector3(Mathf::Abs(half.x), Mathf::Abs(half.y), Mathf::Abs(half.z));
        // The same margin rule as a lone box collider, so a barrier behaves as it did on its own.
        float margin = Mathf::Min(0.04f, Mathf::Min(half.x, Mathf::Min(half.y, half.z)) * 0.5f);
        auto part = std::make_unique<btBoxShape>(ToBt(half));
        part->setMargin(std::max(margin, 0.001f));
        btTransform local(ToBt(box.rotation), ToBt(Vector3::Scale(box.center, scale)));
        compound->addChildShape(local, part.get());
        shape->volume += 8 * half.x * half.y * half.z;
        shape->parts.push_back(std::move(part));
    }
    shape->shape = std::move(compound);
    return shape;
}

Collider::ShapeKey CompoundBoxCollider::shapeKey() const {
    return {7, static_cast<float>(boxes.size()), static_cast<float>(version_), 0, 0, 0, 0, 0};
}
