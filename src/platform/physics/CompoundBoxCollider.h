#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/physics/Collider.h"

// Many boxes, each with its own local centre, rotation and size, as one
// collider: a run of barriers costs one collision object instead of one per box.
// A non-uniform scale stretches the boxes along their own axes, so keep it uniform when they turn.
class CompoundBoxCollider final : public Collider {
    PITLANE_OBJECT(CompoundBoxCollider, Collider)
public:
    struct Box {
        Vector3 center;
        Quaternion rotation = Quaternion::identity;
        Vector3 size = Vector3::one;
    };
    std::vector<Box> boxes;

    void AddBox(const Vector3& center, const Quaternion& rotation, const Vector3& size);
    // Call after changing `boxes` of an enabled collider in place.
    void MarkModified();

    std::unique_ptr<ColliderShape> BuildShape(const Vector3& scale) const override;
    ShapeKey shapeKey() const override;

private:
    uint32_t version_ = 0;
};
