/*
 * Chooses which of a patch's meshes to draw: PrepareMesh measures how far the camera is from the
 * world box given by bounds() and lets LevelFor turn that into an index.
 */
#include "content/TerrainPatch.h"

#include <cmath>

#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"

PITLANE_DEFINE_TYPE(TerrainPatch)

void TerrainPatch::Reflect(TypeBuilder<TerrainPatch>& type) {
    type.Field("detailDistance", &TerrainPatch::detailDistance);
}

// With detailDistance 70 and four levels, 70 m gives level 0, 100 m level 1, 200 m level 2, and
// anything beyond 280 m stays at 3, the coarsest.
int TerrainPatch::LevelFor(float distance, float detailDistance, int levelCount) {
    int level = 0;
    for (float reach = detailDistance; level + 1 < levelCount && distance > reach; reach *= 2) ++level;
    return level;
}

Bounds TerrainPatch::bounds() const {
    // Without a finest mesh the box shrinks to a point at the object's position.
    if (levels.empty() || !levels.front()) return Bounds(transform()->position(), Vector3::zero);
    return levels.front()->bounds.Transformed(transform()->localToWorldMatrix());
}

const Mesh* TerrainPatch::PrepareMesh(const Camera& camera, Matrix4x4& model) {
    if (levels.empty()) return nullptr;
    Bounds box = bounds();
    Vector3 eye = camera.cameraToWorldMatrix().GetPosition();
    // Distance to the box, not its centre: a patch the camera stands on is always near.
    Vector3 outside = Vector3::Max(Vector3::zero, Vector3::Max(box.min() - eye, eye - box.max()));
    int level = LevelFor(outside.magnitude(), detailDistance, static_cast<int>(levels.size()));
    model = transform()->localToWorldMatrix();
    return levels[static_cast<size_t>(level)].get();
}
