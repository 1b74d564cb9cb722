/*
 * Shapes the land around a built road and writes it into the layout. BuildTerrain fills a grid of
 * heights, keeping the ground just under the road's planes and easing it into noise hills, then
 * derives texture weights from those heights and the verges. PlaceScenery stands trees, rocks and
 * distance boards on the result, so it must run second. Each draws from its own random stream of
 * the definition's seed, so the same input gives the same land.
 */
#include "content/TrackLandscape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Mathf.h"

namespace {

using Ground = TrackDefinition::Ground;
using CentreSample = TrackLayout::CentreSample;

// xorshift32: small, and the same numbers on every platform; the game's shared Random is left alone.
uint32_t NextRandom(uint32_t& state) {
    // Zero would stay zero under these shifts, which is why RandomStream never returns it.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The top 24 bits fit a float exactly, so the result runs from 0 up to but not including 1; with
// all 32 bits it could round up to 1.
float RandomValue(uint32_t& state) { return static_cast<float>(NextRandom(state) >> 8) * (1.0f / 16777216.0f); }

// Gives each use of the seed its own sequence: 1 for the terrain, 2 for the scenery. An extra draw
// in one leaves the other unchanged.
uint32_t RandomStream(uint32_t seed, uint32_t stream) {
    uint32_t x = seed * 0x9E3779B9u + stream * 0x85EBCA6Bu + 0x6A09E667u;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x ? x : 1;
}

float SmoothStep01(float t) {
    t = Mathf::Clamp01(t);
    return t * t * (3 - 2 * t);
}

Vector3 Flat(const Vector3& v) { return Vector3(v.x, 0, v.z); }

}  // namespace

TrackLandscape::TrackLandscape(const TrackDefinition& definition, const TrackSpline& spline, const TrackRoad& road,
                               TrackLayout& layout)
    : def_(definition), spline_(spline), road_(road), layout_(layout), length_(spline.Length()) {}

// The offset is measured in plan, so each slope is divided by its axis's plan length to give the
// rise per metre of ground. With right = (0.8, -0.6, 0), a point 10 m to the right lies 7.5 m
// lower. Neither axis may be vertical.
float TrackLandscape::PlaneHeight(int k, float x, float z, float* lateral, float* along) const {
    const CentreSample& s = layout_.centreLine[k];
    Vector3 offset(x - s.position.x, 0, z - s.position.z);
    Vector3 right = Flat(s.right), forward = Flat(s.forward);
    float rightPlan = right.magnitude(), forwardPlan = forward.magnitude();
    float l = Vector3::Dot(offset, right) / rightPlan;
    float a = Vector3::Dot(offset, forward) / forwardPlan;
    if (lateral) *lateral = l;
    if (along) *along = a;
    return s.position.y + l * s.right.y / rightPlan + a * s.forward.y / forwardPlan;
}

// Needs a definition with a terrain. The octaves weigh 1, 0.5 and 0.25; dividing by their sum,
// 1.75, keeps the hills within about noiseAmplitude of the base height. The offsets ox and oz make
// the shape depend on the seed.
float TrackLandscape::NaturalHeight(float x, float z, float ox, float oz) const {
    const auto& terrain = *def_.terrain;
    float sum = 0, weight = 0, amplitude = 1, frequency = 1;
    for (int octave = 0; octave < 3; ++octave) {
        float nx = x / terrain.noiseScale * frequency + ox, nz = z / terrain.noiseScale * frequency + oz;
        sum += (Mathf::PerlinNoise(nx, nz) - 0.5f) * 2 * amplitude;
        weight += amplitude;
        amplitude *= 0.5f;
        frequency *= 2;
    }
    return terrain.baseHeight + terrain.noiseAmplitude * sum / weight;
}

void TrackLandscape::BuildTerrain() {
    if (!def_.terrain) return;
    const auto& source = *def_.terrain;
    TrackLayout::Terrain terrain;
    Vector3 lo(Mathf::Infinity, 0, Mathf::Infinity), hi(Mathf::NegativeInfinity, 0, Mathf::NegativeInfinity);
    for (const auto& s : layout_.centreLine) {
        float c = road_.Corridor(s.width);
        lo = Vector3::Min(lo, Vector3(s.position.x - c, 0, s.position.z - c));
        hi = Vector3::Max(hi, Vector3(s.position.x + c, 0, s.position.z + c));
    }
    terrain.resolution = source.resolution;
    float fitted = std::max(hi.x - lo.x, hi.z - lo.z) + 2 * (source.blendWidth + 60);
    terrain.size = source.size > 0 ? source.size : fitted;
    Vector3 centre = (lo + hi) * 0.5f;
    terrain.origin = Vector3(centre.x - terrain.size * 0.5f, source.baseHeight, centre.z - terrain.size * 0.5f);
    terrain.layers = source.layers;

    // The order of these draws is part of the result: adding or moving one changes the terrain of
    // existing seeds.
    uint32_t random = RandomStream(def_.seed, 1);
    float ox = RandomValue(random) * 512, oz = RandomValue(random) * 512;
    float sandX = RandomValue(random) * 512, sandZ = RandomValue(random) * 512;

    const int n = terrain.resolution;
    const float spacing = terrain.Spacing();
    // Any grid cell touching the road has all its corners in the flattened band.
    const float margin = 1.5f * spacing * std::sqrt(2.0f);
    // Beyond this distance the blend below has reached 1, so a point with no sample in reach takes
    // the natural height without a step.
    const float reach = road_.MaxCorridor() + margin + source.blendWidth;
    terrain.heights.resize(static_cast<size_t>(n) * n);
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            float x = terrain.origin.x + column * spacing, z = terrain.origin.z + row * spacing;
            float natural = NaturalHeight(x, z, ox, oz);
            float cap = Mathf::Infinity;
            float nearestSqr = Mathf::Infinity;
            int nearest = -1;
            road_.Plan().ForEachNear(x, z, reach, [&](int k) {
                const CentreSample& s = layout_.centreLine[k];
                float dx = x - s.position.x, dz = z - s.position.z;
                float sqr = dx * dx + dz * dz;
                if (sqr < nearestSqr) {
                    nearestSqr = sqr;
                    nearest = k;
                }
                float lateral, along;
                float height = PlaneHeight(k, x, z, &lateral, &along);
                float corridor = road_.Corridor(s.width);
                // Half a section step, so that points between two samples are still covered.
                // Sections fan out on the outside of a bend: with curvature 0.02 and 15 m to the
                // band's edge the step grows by 1.3.
                float tolerance =
                    0.5f * TrackRoad::kSectionMaxStep * (1 + std::abs(s.curvature) * (corridor + margin)) + 0.05f;
                if (std::abs(along) <= tolerance && std::abs(lateral) <= corridor + margin) {
                    // Where stretches overlap, the lowest plane wins. The cap is applied after the
                    // blend, so ground raised for one stretch cannot poke through another.
                    cap = std::min(cap, height - TrackRoad::kSink);
                }
            });
            float height = natural;
            if (nearest >= 0) {
                const CentreSample& s = layout_.centreLine[nearest];
                float corridor = road_.Corridor(s.width);
                float beyond = std::sqrt(nearestSqr) - corridor;
                float lateral;
                PlaneHeight(nearest, x, z, &lateral);
                float edge = corridor + margin;
                // Without the clamp a banked road's tilt would carry on through the whole blend
                // and lift or sink the land beside it.
                float clamped = Mathf::Clamp(lateral, -edge, edge);
                // The plane at the edge of the band, followed along the road.
                const Vector3 right = Flat(s.right);
                float reference = s.position.y + clamped * s.right.y / right.magnitude() - TrackRoad::kSink;
                // Inside the band the factor is 0 and the ground follows the road. With blendWidth
                // 40 it is half natural 20 m past the margin.
                height = Mathf::Lerp(reference, natural, SmoothStep01((beyond - margin) / source.blendWidth));
            }
            terrain.heights[static_cast<size_t>(row) * n + column] = std::min(height, cap);
        }
    }

    // Texture weights: the verge's kind beside the road, bare dirt on steep ground, patches of sand.
    const int cells = std::max(1, n - 1);
    terrain.alphaResolution = cells;
    const size_t layerCount = terrain.layers.size();
    terrain.alphas.assign(static_cast<size_t>(cells) * cells * layerCount, 0);
    const float cellSize = terrain.size / cells;
    for (int row = 0; row < cells; ++row) {
        for (int column = 0; column < cells; ++column) {
            float x = terrain.origin.x + (column + 0.5f) * cellSize, z = terrain.origin.z + (row + 0.5f) * cellSize;
            // Needs neighbouring heights on both sides, so the weights take a second pass after
            // the whole grid is filled.
            float slopeX = (terrain.HeightAt(x + cellSize, z) - terrain.HeightAt(x - cellSize, z)) / (2 * cellSize);
            float slopeZ = (terrain.HeightAt(x, z + cellSize) - terrain.HeightAt(x, z - cellSize)) / (2 * cellSize);
            float slope = std::sqrt(slopeX * slopeX + slopeZ * slopeZ);
            float kinds[3] = {};
            // Dirt starts at a slope of 0.3, is half at 0.5 and covers all from 0.7. Sand takes a
            // share of what dirt leaves and grass the rest, so the three add up to 1.
            float dirt = SmoothStep01((slope - 0.3f) / 0.4f);
            float patch = Mathf::PerlinNoise(x / 90 + sandX, z / 90 + sandZ);
            float sand = SmoothStep01((patch - 0.66f) / 0.1f) * (1 - dirt);
            kinds[static_cast<int>(Ground::Dirt)] = dirt;
            kinds[static_cast<int>(Ground::Sand)] = sand;
            kinds[static_cast<int>(Ground::Grass)] = std::max(0.0f, 1 - dirt - sand);

            float nearestSqr = Mathf::Infinity;
            int nearest = -1;
            // The search goes 10 m out and the fade below ends at 8 m, so the verge is gone before
            // its sample drops out of reach.
            road_.Plan().ForEachNear(x, z, road_.MaxCorridor() + 10, [&](int k) {
                const Vector3& p = layout_.centreLine[k].position;
                float sqr = (x - p.x) * (x - p.x) + (z - p.z) * (z - p.z);
                if (sqr < nearestSqr) {
                    nearestSqr = sqr;
                    nearest = k;
                }
            });
            if (nearest >= 0) {
                float beyond = std::sqrt(nearestSqr) - road_.Corridor(layout_.centreLine[nearest].width);
                float t = Mathf::Clamp01(beyond / 8);
                int verge = static_cast<int>(road_.VergeOfSample(nearest));
                for (int kind = 0; kind < 3; ++kind)
                    kinds[kind] = Mathf::Lerp(kind == verge ? 1.0f : 0.0f, kinds[kind], t);
            }

            float* out = &terrain.alphas[(static_cast<size_t>(row) * cells + column) * layerCount];
            for (int kind = 0; kind < 3; ++kind) {
                // A kind that no layer has falls to layer 0, and of several layers of one kind the
                // last gets it all. Layer 0 can thus collect more than one kind, so weights are
                // added, not set.
                size_t layer = 0;
                for (size_t l = 0; l < layerCount; ++l) {
                    if (static_cast<int>(terrain.layers[l].kind) == kind) layer = l;
                }
                out[layer] += kinds[kind];
            }
            float sum = 0;
            for (size_t l = 0; l < layerCount; ++l) sum += out[l];
            if (sum <= 1e-6f) {
                out[0] = 1;
                continue;
            }
            for (size_t l = 0; l < layerCount; ++l) out[l] /= sum;
        }
    }
    layout_.terrain = std::move(terrain);
}

float TrackLandscape::GroundAt(float x, float z) const {
    return layout_.terrain ? layout_.terrain->HeightAt(x, z) : layout_.groundHeight;
}

void TrackLandscape::PlaceScenery() {
    uint32_t random = RandomStream(def_.seed, 2);
    if (def_.sceneryDensity > 0) {
        float spacing = 100 / def_.sceneryDensity;
        for (float side : {-1.0f, 1.0f}) {
            float d = RandomValue(random) * spacing;
            while (d < length_) {
                float width = spline_.WidthAt(d);
                float lateral = side * (road_.Corridor(width) + 4 + RandomValue(random) * 26);
                Vector3 right = Flat(spline_.NormalAt(d)).normalized();
                Vector3 at = spline_.PointAt(d) + right * lateral;
                // Drawn before the place is tested, so a rejected one uses up as many numbers as
                // an accepted one and the later ones do not shift.
                float pick = RandomValue(random);
                float yaw = RandomValue(random) * 360;
                float scale = 0.8f + RandomValue(random) * 0.6f;
                bool inside = !layout_.terrain || (layout_.terrain->Contains(at.x - 5, at.z - 5) &&
                                                   layout_.terrain->Contains(at.x + 5, at.z + 5));
                if (inside && road_.ClearOfRoad(at.x, at.z, 3)) {
                    auto kind = pick < 0.75f ? TrackLayout::SceneryKind::Tree : TrackLayout::SceneryKind::Rock;
                    layout_.scenery.push_back({kind, Vector3(at.x, GroundAt(at.x, at.z), at.z), yaw, scale});
                }
                // The step averages one spacing: at density 1.2 that is 83 m, varied between 50
                // and 117 m.
                d += spacing * (0.6f + 0.8f * RandomValue(random));
            }
        }
    }
    // Distance boards on the outside of each bend, counting down to where braking should be done.
    for (const auto& zone : layout_.brakeZones) {
        float entry = zone.startDistance + zone.brakingLength;
        float side = zone.curvature >= 0 ? -1.0f : 1.0f;
        for (float before : {150.0f, 100.0f, 50.0f}) {
            // Drops boards more than 50 m ahead of the braking: with a braking length of 60 m the
            // 150 m board goes, the other two stay.
            if (before > zone.brakingLength + 50) continue;
            // A bend soon after the start puts boards before distance 0: with entry at 30 m the
            // 100 m board falls at -70, near the end of the lap.
            float d = spline_.Wrap(entry - before);
            float lateral = side * (road_.Corridor(spline_.WidthAt(d)) + 1);
            Vector3 at = spline_.PointAt(d) + Flat(spline_.NormalAt(d)).normalized() * lateral;
            if (!road_.ClearOfRoad(at.x, at.z, 0.5f, d, 40)) continue;
            if (layout_.terrain && !layout_.terrain->Contains(at.x, at.z)) continue;
            // Measured from +z towards +x. The half turn added below faces the board against the
            // traffic: a road along +x gives 90, its board 270.
            float yaw = std::atan2(spline_.TangentAt(d).x, spline_.TangentAt(d).z) * Mathf::Rad2Deg;
            layout_.scenery.push_back(
                {TrackLayout::SceneryKind::Post, Vector3(at.x, GroundAt(at.x, at.z), at.z), yaw + 180, 1});
        }
    }
}
