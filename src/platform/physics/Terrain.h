#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Vector3.h"
#include "platform/physics/TerrainLayer.h"
#include "platform/scene/Behaviour.h"

// Ground from a height map, painted with texture layers whose weights are
// kept per cell of the alpha maps. It spans `size` (width, height scale,
// length) from its transform's position along +x and +z. A
// TerrainCollider on the same object makes it solid.
class Terrain final : public Behaviour {
    PITLANE_OBJECT(Terrain, Behaviour)
public:
    Vector3 size{500, 100, 500};
    // Samples per side; heights are row by row along z, each row along x, from 0 to 1.
    int heightmapResolution = 33;
    std::vector<float> heights;
    int alphamapWidth = 16;   // cells along x
    int alphamapHeight = 16;  // cells along z
    std::vector<TerrainLayer> terrainLayers;
    // Weights by cell row (z), cell (x), layer; a cell's weights sum to 1.
    std::vector<float> alphamaps;

    // The first enabled terrain, or null.
    static Terrain* activeTerrain();

    int alphamapLayers() const { return static_cast<int>(terrainLayers.size()); }
    Vector3 GetPosition() const;

    // Replaces the whole height map (resolution × resolution values); the terrain's collider is built
    // again from it, and from `size` as it is then.
    void SetHeights(int resolution, std::vector<float> values);
    // The height at a sample, from 0 to 1.
    float GetHeight(int x, int z) const;
    // Metres above the terrain's base at a world position's x and z, on the
    // same triangles the collider uses; clamped to the terrain's edges.
    float SampleHeight(const Vector3& worldPosition) const;

    // Layer weights of a block of cells: width × height cells from (x, y),
    // y counting along z; the result is by row, cell, layer. Cells outside
    // the map are clamped to its edge.
    std::vector<float> GetAlphamaps(int x, int y, int width, int height) const;
    // One layer's weight in one cell, as GetAlphamaps(x, y, 1, 1)[layer] without building the block;
    // 0 for a layer the terrain does not have.
    float GetAlphamap(int x, int y, int layer) const;
    // Writes a block in the same layout; each cell is scaled to sum to 1.
    void SetAlphamaps(int x, int y, int width, int height, const std::vector<float>& weights);
    // Sizes the alpha maps with every cell fully in layer 0.
    void ResizeAlphamaps(int width, int height);

    // Moves whenever the height map changes, so the collider can rebuild.
    uint32_t heightsVersion() const { return heightsVersion_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    uint32_t heightsVersion_ = 0;
};
