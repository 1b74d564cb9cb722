/*
 * Keeps a square height map and the layer weights of each alpha map cell in flat arrays, and
 * answers height and weight queries from them. The arrays and their dimensions are separate public
 * fields, so readers compare sizes before they index and fall back to plain values. SetHeights is
 * the path for new heights: it raises the version and notifies the collider, which builds its
 * shape from the same samples. Enabled terrains share one list, filled and emptied by OnEnable and
 * OnDisable, from which activeTerrain picks.
 */
#include "platform/physics/Terrain.h"

#include "platform/core/Mathf.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

PITLANE_DEFINE_TYPE(Terrain)
void Terrain::Reflect(TypeBuilder<Terrain>& type) {
    type.Field("size", &Terrain::size)
        .Field("heightmapResolution", &Terrain::heightmapResolution)
        .Field("heights", &Terrain::heights)
        .Field("alphamapWidth", &Terrain::alphamapWidth)
        .Field("alphamapHeight", &Terrain::alphamapHeight)
        .Field("terrainLayers", &Terrain::terrainLayers)
        .Field("alphamaps", &Terrain::alphamaps);
}

namespace {

// Holds bare pointers in the order of enabling and owns none of them, so OnDisable has to run
// before a terrain is destroyed. The static inside the function is built on first use, whatever
// the initialisation order of other globals.
std::vector<Terrain*>& EnabledTerrains() {
    static std::vector<Terrain*> terrains;
    return terrains;
}

}  // namespace

Terrain* Terrain::activeTerrain() {
    auto& terrains = EnabledTerrains();
    // The front is the terrain enabled longest ago; once it is disabled, the next in line takes
    // over.
    return terrains.empty() ? nullptr : terrains.front();
}

void Terrain::OnEnable() { EnabledTerrains().push_back(this); }

void Terrain::OnDisable() { std::erase(EnabledTerrains(), this); }

Vector3 Terrain::GetPosition() const { return transform()->position(); }

void Terrain::SetHeights(int resolution, std::vector<float> values) {
    heightmapResolution = resolution;
    heights = std::move(values);
    // Forces the length to match the resolution: with resolution 3, five values gain four zeros
    // and twelve lose their last three.
    heights.resize(static_cast<size_t>(resolution) * static_cast<size_t>(resolution), 0.0f);
    // The collider's shape key contains this version. Without the step, new heights of the same
    // count would give the same key as the old ones.
    ++heightsVersion_;
    if (auto* collider = GetComponent<TerrainCollider>()) collider->MarkChanged();
}

// Row z comes first in the index: with 33 samples per side, sample (2, 1) is at 1 * 33 + 2 = 35.
// Coordinates outside the map read the nearest edge sample, and a map too short for its resolution
// reads as 0.
float Terrain::GetHeight(int x, int z) const {
    int n = heightmapResolution;
    if (n < 1 || heights.size() < static_cast<size_t>(n) * static_cast<size_t>(n)) return 0;
    x = Mathf::Clamp(x, 0, n - 1);
    z = Mathf::Clamp(z, 0, n - 1);
    return heights[static_cast<size_t>(z) * static_cast<size_t>(n) + static_cast<size_t>(x)];
}

// Subtracts the terrain's position only, so the transform's rotation and scale play no part. With
// size.x 500 and 33 samples, the 32 cells are 15.625 wide, and a point 250 along x gets gx = 16.
float Terrain::SampleHeight(const Vector3& worldPosition) const {
    int n = heightmapResolution;
    if (n < 2 || size.x <= 0 || size.z <= 0) return 0;
    Vector3 local = worldPosition - GetPosition();
    float gx = Mathf::Clamp(local.x / size.x, 0.0f, 1.0f) * static_cast<float>(n - 1);
    float gz = Mathf::Clamp(local.z / size.z, 0.0f, 1.0f) * static_cast<float>(n - 1);
    // On the far edge gx is n - 1, which has no cell beyond it. Capping i at n - 2 makes fx 1
    // there, so the last sample is read as the end of the last cell.
    int i = Mathf::Min(static_cast<int>(gx), n - 2);
    int j = Mathf::Min(static_cast<int>(gz), n - 2);
    float fx = gx - static_cast<float>(i), fz = gz - static_cast<float>(j);
    float h00 = GetHeight(i, j), h10 = GetHeight(i + 1, j), h01 = GetHeight(i, j + 1), h11 = GetHeight(i + 1, j + 1);
    // Each cell is split along the diagonal from (i+1, j) to (i, j+1), as the collider's triangles are.
    float h = fx + fz <= 1 ? h00 + fx * (h10 - h00) + fz * (h01 - h00)
                           : h11 + (1 - fx) * (h01 - h11) + (1 - fz) * (h10 - h11);
    return h * size.y;
}

float Terrain::GetAlphamap(int x, int y, int layer) const {
    const int layers = alphamapLayers();
    if (layer < 0 || layer >= layers || alphamapWidth <= 0 || alphamapHeight <= 0) return 0;
    const size_t cells = static_cast<size_t>(alphamapWidth) * static_cast<size_t>(alphamapHeight);
    // Weights that do not cover the whole map read as fully layer 0, the same picture
    // ResizeAlphamaps would store.
    if (alphamaps.size() < cells * static_cast<size_t>(layers)) return layer == 0 ? 1.0f : 0.0f;
    const int cz = Mathf::Clamp(y, 0, alphamapHeight - 1);
    const int cx = Mathf::Clamp(x, 0, alphamapWidth - 1);
    const size_t cell = static_cast<size_t>(cz) * static_cast<size_t>(alphamapWidth) + static_cast<size_t>(cx);
    // Layers vary fastest: with 16 cells per row and 3 layers, layer 1 of cell (2, 1) is at (16 +
    // 2) * 3 + 1 = 55.
    return alphamaps[cell * static_cast<size_t>(layers) + static_cast<size_t>(layer)];
}

std::vector<float> Terrain::GetAlphamaps(int x, int y, int width, int height) const {
    int layers = alphamapLayers();
    std::vector<float> result;
    if (layers == 0 || width <= 0 || height <= 0 || alphamapWidth <= 0 || alphamapHeight <= 0) return result;
    result.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(layers));
    // Settled once for the whole block, so an incomplete map gives layer 0 everywhere instead of a
    // mix of stored and default weights.
    bool filled = alphamaps.size() >= static_cast<size_t>(alphamapWidth) * static_cast<size_t>(alphamapHeight) *
                                          static_cast<size_t>(layers);
    for (int row = 0; row < height; ++row) {
        int cz = Mathf::Clamp(y + row, 0, alphamapHeight - 1);
        for (int column = 0; column < width; ++column) {
            int cx = Mathf::Clamp(x + column, 0, alphamapWidth - 1);
            size_t base = (static_cast<size_t>(cz) * static_cast<size_t>(alphamapWidth) + static_cast<size_t>(cx)) *
                          static_cast<size_t>(layers);
            for (int layer = 0; layer < layers; ++layer)
                result.push_back(filled ? alphamaps[base + static_cast<size_t>(layer)] : (layer == 0 ? 1.0f : 0.0f));
        }
    }
    return result;
}

void Terrain::ResizeAlphamaps(int width, int height) {
    alphamapWidth = Mathf::Max(width, 1);
    alphamapHeight = Mathf::Max(height, 1);
    // At least one layer is assumed, because a step of 0 in the loop below would never end.
    size_t layers = static_cast<size_t>(Mathf::Max(alphamapLayers(), 1));
    alphamaps.assign(static_cast<size_t>(alphamapWidth) * static_cast<size_t>(alphamapHeight) * layers, 0.0f);
    for (size_t cell = 0; cell < alphamaps.size(); cell += layers) alphamaps[cell] = 1;
}

// Cells outside the map are skipped here, not clamped as in the reads, so an overhanging block
// cannot overwrite the edge. With x = -1, column 0 is dropped and column 1 lands in cell 0.
void Terrain::SetAlphamaps(int x, int y, int width, int height, const std::vector<float>& weights) {
    int layers = alphamapLayers();
    if (layers == 0) return;
    size_t expected =
        static_cast<size_t>(alphamapWidth) * static_cast<size_t>(alphamapHeight) * static_cast<size_t>(layers);
    // A changed layer count shifts every cell's place in the array, so a map of the wrong size is
    // reset before writing, which discards its earlier weights. The reset also raises the
    // dimensions to at least 1.
    if (alphamaps.size() != expected) ResizeAlphamaps(alphamapWidth, alphamapHeight);
    for (int row = 0; row < height; ++row) {
        int cz = y + row;
        if (cz < 0 || cz >= alphamapHeight) continue;
        for (int column = 0; column < width; ++column) {
            int cx = x + column;
            if (cx < 0 || cx >= alphamapWidth) continue;
            size_t from = (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)) *
                          static_cast<size_t>(layers);
            // Ends at the first cell inside the map that the weights do not fully cover; cells
            // written before it keep their new values.
            if (from + static_cast<size_t>(layers) > weights.size()) return;
            float sum = 0;
            for (int layer = 0; layer < layers; ++layer)
                sum += Mathf::Max(weights[from + static_cast<size_t>(layer)], 0.0f);
            size_t to = (static_cast<size_t>(cz) * static_cast<size_t>(alphamapWidth) + static_cast<size_t>(cx)) *
                        static_cast<size_t>(layers);
            for (int layer = 0; layer < layers; ++layer) {
                float weight = Mathf::Max(weights[from + static_cast<size_t>(layer)], 0.0f);
                // Negative weights count as 0, and the rest are divided by their sum: 1 and 3
                // become 0.25 and 0.75. The test avoids dividing by a zero sum.
                alphamaps[to + static_cast<size_t>(layer)] = sum > 0 ? weight / sum : 0.0f;
            }
        }
    }
}
