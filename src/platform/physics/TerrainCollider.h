#pragma once

#include "platform/physics/Collider.h"

class Terrain;

// The ground of the Terrain on the same object, as a height field.
class TerrainCollider final : public Collider {
    PITLANE_OBJECT(TerrainCollider, Collider)
public:
    Terrain* terrain() const;

    std::unique_ptr<ColliderShape> BuildShape(const Vector3& scale) const override;
    ShapeKey shapeKey() const override;
};
