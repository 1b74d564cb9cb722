/*
 * Answers point queries on the terrain's grids in world x and z, with z along the rows; heights
 * are blended between samples, while texture weights come from a single cell.
 */
#include "content/TrackLayout.h"

#include <algorithm>
#include <cmath>

float TrackLayout::Terrain::HeightAt(float x, float z) const {
    if (resolution < 2 || heights.empty()) return origin.y;
    float spacing = Spacing();
    float fx = Mathf::Clamp((x - origin.x) / spacing, 0.0f, static_cast<float>(resolution - 1));
    float fz = Mathf::Clamp((z - origin.z) / spacing, 0.0f, static_cast<float>(resolution - 1));
    // On the far edge fx is resolution - 1, so the cell is held one lower to keep column + 1 in
    // range: with 257 samples, 256 gives column 255 and tx 1.
    int column = std::min(static_cast<int>(fx), resolution - 2);
    int row = std::min(static_cast<int>(fz), resolution - 2);
    float tx = fx - column;
    float tz = fz - row;
    float h00 = HeightAtSample(column, row);
    float h10 = HeightAtSample(column + 1, row);
    float h01 = HeightAtSample(column, row + 1);
    float h11 = HeightAtSample(column + 1, row + 1);
    return Mathf::LerpUnclamped(Mathf::LerpUnclamped(h00, h10, tx), Mathf::LerpUnclamped(h01, h11, tx), tz);
}

std::vector<float> TrackLayout::Terrain::WeightsAt(float x, float z) const {
    size_t count = layers.size();
    // Without weights the layers share equally, a third each for three.
    if (alphaResolution < 1 || alphas.empty()) return std::vector<float>(count, count ? 1.0f / count : 0.0f);
    int column =
        std::clamp(static_cast<int>(std::floor((x - origin.x) / size * alphaResolution)), 0, alphaResolution - 1);
    int row = std::clamp(static_cast<int>(std::floor((z - origin.z) / size * alphaResolution)), 0, alphaResolution - 1);
    auto first = alphas.begin() + static_cast<std::ptrdiff_t>((row * alphaResolution + column) * count);
    return std::vector<float>(first, first + static_cast<std::ptrdiff_t>(count));
}

// Edges count as inside, whereas the two queries above clamp points beyond them.
bool TrackLayout::Terrain::Contains(float x, float z) const {
    return x >= origin.x && x <= origin.x + size && z >= origin.z && z <= origin.z + size;
}
