#pragma once

#include <cstdint>
#include <vector>

#include "platform/physics/Collider.h"

class Mesh;

// Triangles in local coordinates: a static triangle mesh (roads, walls,
// kerbs), or, when convex, the hull around the vertices, which is also
// what a moving body gets.
class MeshCollider final : public Collider {
    PITLANE_OBJECT(MeshCollider, Collider)
public:
    std::vector<Vector3> vertices;
    std::vector<int> triangles;  // three vertex indices per triangle
    bool convex() const { return convex_; }
    void SetConvex(bool convex);

    // Copies a render mesh's vertices and triangles.
    void SetMesh(const Mesh& mesh);
    void SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles);
    // Call after changing the arrays of an enabled collider in place.
    void MarkModified();

    std::unique_ptr<ColliderShape> BuildShape(const Vector3& scale) const override;
    ShapeKey shapeKey() const override;

private:
    bool convex_ = false;
    uint32_t version_ = 0;
};
