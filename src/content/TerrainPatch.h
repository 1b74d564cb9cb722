#pragma once

#include <memory>
#include <vector>

#include "platform/render/Renderer.h"

class Mesh;

// One square patch of a track's hilly ground, drawn in less detail the farther it is from the camera: each
// level has half the grid lines of the one before. Skirts hanging from every edge hide the slits where
// neighbours of different detail meet.
class TerrainPatch : public Renderer {
    PITLANE_OBJECT(TerrainPatch, Renderer)
public:
    // Finest first, all in the object's own space.
    std::vector<std::shared_ptr<Mesh>> levels;
    // Distance from the camera to the patch's box up to which the finest level is drawn; each coarser level
    // covers twice the distance of the one before.
    float detailDistance = 70;

    // The level for a camera this far from the patch's box.
    static int LevelFor(float distance, float detailDistance, int levelCount);

    Bounds bounds() const override;
    const Mesh* PrepareMesh(const Camera& camera, Matrix4x4& model) override;
};
