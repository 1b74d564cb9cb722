#include "content/TrackBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <unordered_map>

#include "content/TrackSpline.h"

namespace {

using Ground = TrackDefinition::Ground;
using Box = TrackLayout::Box;
using MeshData = TrackLayout::MeshData;
using CentreSample = TrackLayout::CentreSample;

constexpr float kStripeLength = 3;  // kerb stripes; cross-sections fall on every stripe boundary
constexpr float kChunkLength = 150;
constexpr float kSink = 0.25f;  // terrain below the road surface, so the road is always drawn on top
constexpr float kSectionMaxStep = 3;
constexpr float kSectionMinStep = 0.75f;
constexpr float kGridFirstGap = 6;     // pole slot's centre behind the line
constexpr float kGridPitch = 5;        // between successive slots, alternating sides
constexpr float kLaunchAllowance = 5;  // seconds a standing start costs over a flying one
// Checkpoint budgets over the ideal time: the profile drives every bend at the grip limit and never
// meets traffic; AI laps run 1.2 to 1.6 times as long.
constexpr float kCheckpointSlack = 2;
constexpr float kSlotLift = 0.5f;  // a car set on a slot settles onto its wheels
constexpr float kCarHalfWidth = 1.0f;
constexpr float kCarLength = 4.6f;
constexpr float kTriggerHeight = 5;
constexpr float kNodeTurn = 10 * Mathf::Deg2Rad;  // heading change between route nodes in a bend

const Color kKerbRed{0.78f, 0.08f, 0.07f, 1};
const Color kKerbWhite{0.95f, 0.95f, 0.95f, 1};

// xorshift32: small, and the same numbers on every platform; the game's shared Random is left alone.
uint32_t NextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

float RandomValue(uint32_t& state) { return static_cast<float>(NextRandom(state) >> 8) * (1.0f / 16777216.0f); }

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

// Centre-line samples bucketed by their place seen from above, for "what road is near this point" questions.
struct PlanGrid {
    float cell = 16;
    std::unordered_map<int64_t, std::vector<int>> cells;

    static int64_t Key(int ix, int iz) { return (static_cast<int64_t>(ix) << 32) ^ static_cast<uint32_t>(iz); }

    void Add(int index, const Vector3& position) {
        cells[Key(static_cast<int>(std::floor(position.x / cell)), static_cast<int>(std::floor(position.z / cell)))]
            .push_back(index);
    }

    template <typename F>
    void ForEachNear(float x, float z, float radius, F&& visit) const {
        int x0 = static_cast<int>(std::floor((x - radius) / cell)),
            x1 = static_cast<int>(std::floor((x + radius) / cell));
        int z0 = static_cast<int>(std::floor((z - radius) / cell)),
            z1 = static_cast<int>(std::floor((z + radius) / cell));
        for (int iz = z0; iz <= z1; ++iz) {
            for (int ix = x0; ix <= x1; ++ix) {
                auto found = cells.find(Key(ix, iz));
                if (found == cells.end()) continue;
                for (int index : found->second) visit(index);
            }
        }
    }
};

struct Run {
    int start = 0;
    int count = 0;
};

// Runs of set flags on a ring, in order of their start.
std::vector<Run> CircularRuns(const std::vector<char>& flags) {
    const int n = static_cast<int>(flags.size());
    int clear = -1;
    for (int i = 0; i < n && clear < 0; ++i) {
        if (!flags[i]) clear = i;
    }
    if (clear < 0) return n ? std::vector<Run>{{0, n}} : std::vector<Run>{};
    std::vector<Run> runs;
    for (int k = 1; k <= n; ++k) {
        int i = (clear + k) % n;
        if (!flags[i]) continue;
        if (!runs.empty() && (runs.back().start + runs.back().count) % n == i) {
            ++runs.back().count;
        } else {
            runs.push_back({i, 1});
        }
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
    return runs;
}

struct Builder {
    const TrackDefinition& def;
    TrackSpline spline;
    float length;
    TrackLayout layout;

    // The speed plan, at even steps of about a metre.
    int steps = 0;
    float step = 1;
    std::vector<float> curvature;     // smoothed, signed
    std::vector<float> limit;         // what the bend allows
    std::vector<float> accelerating;  // ... and what the car can reach from the bend before
    std::vector<float> speed;         // ... and what still lets it brake for the bend after

    std::vector<Run> straights;       // in profile steps
    std::vector<int> sampleStripe;    // per centre sample: the kerb stripe it starts or lies in
    std::vector<Ground> sampleVerge;  // per centre sample
    PlanGrid plan;
    float maxCorridor = 0;

    explicit Builder(const TrackDefinition& definition)
        : def(definition), spline(definition.points), length(spline.Length()) {}

    float Corridor(float width) const { return layout.CorridorHalfWidth(width); }
    float DistanceOf(int index) const { return index * step; }
    int IndexOf(float distance) const {
        return static_cast<int>(std::floor(spline.Wrap(distance) / step + 0.5f)) % steps;
    }
    // Forward distance from a to b around the lap.
    float Ahead(float a, float b) const { return spline.Wrap(b - a); }
    Ground VergeAt(float distance) const {
        const auto& point = spline.ControlPoint(spline.SegmentAt(distance));
        return point.verge.value_or(def.verge);
    }

    Box CrossBox(float distance, float depth, float height) const {
        Vector3 up = spline.UpAt(distance);
        float across = 2 * (spline.WidthAt(distance) * 0.5f + TrackLayout::kKerbWidth + def.vergeWidth);
        return {spline.PointAt(distance) + up * (height * 0.5f - 0.5f), spline.RotationAt(distance),
                Vector3(across, height, depth)};
    }

    // Boxes along the road from `from` for `span` metres, each straight enough to stay on it.
    std::vector<Box> BoxesAlong(float from, float span, float height) const {
        std::vector<Box> boxes;
        constexpr float kMaxPiece = 40;
        const float maxTurn = std::cos(6 * Mathf::Deg2Rad);
        float a = from;
        float end = from + span;
        while (a < end - 0.5f) {
            float b = a;
            Vector3 heading = spline.TangentAt(a);
            float widest = spline.WidthAt(a);
            while (b < end && b - a < kMaxPiece) {
                float next = std::min(end, b + 1);
                if (Vector3::Dot(spline.TangentAt(next), heading) < maxTurn) break;
                b = next;
                widest = std::max(widest, spline.WidthAt(b));
            }
            if (b <= a) b = std::min(end, a + 1);
            Vector3 pa = spline.PointAt(a), pb = spline.PointAt(b);
            Vector3 chord = pb - pa;
            float across = 2 * (widest * 0.5f + TrackLayout::kKerbWidth + def.vergeWidth);
            boxes.push_back({(pa + pb) * 0.5f + Vector3::up * (height * 0.5f - 0.5f),
                             Quaternion::LookRotation(chord, Vector3::up),
                             Vector3(across, height, chord.magnitude() + 2)});
            a = b;
        }
        return boxes;
    }

    void Profile() {
        steps = std::max(16, static_cast<int>(std::lround(length)));
        step = length / steps;
        std::vector<float> raw(steps);
        for (int i = 0; i < steps; ++i) raw[i] = spline.CurvatureAt(DistanceOf(i));
        // Averaged over a car's length or two, so the bumps of curvature at control points do not read as
        // corners of their own.
        int half = std::max(1, static_cast<int>(std::lround(8 / step)));
        curvature.assign(steps, 0);
        for (int i = 0; i < steps; ++i) {
            double sum = 0;
            for (int k = -half; k <= half; ++k) sum += raw[(i + k + steps) % steps];
            curvature[i] = static_cast<float>(sum / (2 * half + 1));
        }
        limit.resize(steps);
        for (int i = 0; i < steps; ++i) {
            float k = std::abs(curvature[i]);
            limit[i] = k > 1e-6f ? std::min(TrackBuilder::kTopSpeed,
                                            std::sqrt(TrackBuilder::kGrip * TrackBuilder::kGravity / k))
                                 : TrackBuilder::kTopSpeed;
        }
        accelerating = limit;
        for (int lap = 0; lap < 2; ++lap) {
            for (int i = 0; i < steps; ++i) {
                int j = (i + 1) % steps;
                float reach = std::sqrt(accelerating[i] * accelerating[i] + 2 * TrackBuilder::kAcceleration * step);
                accelerating[j] = std::min(limit[j], reach);
            }
        }
        speed = accelerating;
        for (int lap = 0; lap < 2; ++lap) {
            for (int i = steps - 1; i >= 0; --i) {
                int j = (i + 1) % steps;
                float reach = std::sqrt(speed[j] * speed[j] + 2 * TrackBuilder::kBraking * step);
                speed[i] = std::min(speed[i], reach);
            }
        }

        std::vector<char> flat(steps);
        for (int i = 0; i < steps; ++i) flat[i] = std::abs(curvature[i]) < TrackBuilder::kStraightCurvature;
        for (const Run& run : CircularRuns(flat)) {
            if (run.count * step >= 100) straights.push_back(run);
        }
    }

    // Cross-sections on every kerb stripe boundary, closer together in bends.
    void CentreLine() {
        int stripes = std::max(4, static_cast<int>(std::lround(length / kStripeLength)));
        stripes += stripes % 2;  // an even count, so red never meets red across the start line
        float stripe = length / stripes;
        for (int s = 0; s < stripes; ++s) {
            float sharpest = 0;
            for (int i = IndexOf(s * stripe), k = 0; k <= static_cast<int>(stripe / step) + 1; ++k) {
                sharpest = std::max(sharpest, std::abs(spline.CurvatureAt(DistanceOf((i + k) % steps))));
            }
            float wanted =
                sharpest > 1e-6f ? Mathf::Clamp(0.035f / sharpest, kSectionMinStep, kSectionMaxStep) : kSectionMaxStep;
            int parts = std::max(1, static_cast<int>(std::ceil(stripe / wanted - 1e-3f)));
            for (int p = 0; p < parts; ++p) {
                float d = s * stripe + p * stripe / parts;
                layout.centreLine.push_back(Sample(d));
                sampleStripe.push_back(s);
            }
        }
        for (size_t i = 0; i < layout.centreLine.size(); ++i) {
            const CentreSample& sample = layout.centreLine[i];
            sampleVerge.push_back(VergeAt(sample.distance));
            plan.Add(static_cast<int>(i), sample.position);
            maxCorridor = std::max(maxCorridor, Corridor(sample.width));
        }
    }

    CentreSample Sample(float d) const {
        return {
            d, spline.PointAt(d), spline.TangentAt(d), spline.NormalAt(d), spline.WidthAt(d), spline.CurvatureAt(d)};
    }

    // One strip of quads between two lateral offsets (factor of the half width, plus metres), over rows.
    static void AddStrip(MeshData& mesh, const std::vector<const CentreSample*>& rows, float factorA, float addA,
                         float factorB, float addB, const Color* color) {
        int base = static_cast<int>(mesh.vertices.size());
        for (const CentreSample* row : rows) {
            Vector3 up = Vector3::Cross(row->forward, row->right).normalized();
            float a = factorA * row->width * 0.5f + addA;
            float b = factorB * row->width * 0.5f + addB;
            mesh.vertices.push_back(row->position + row->right * a);
            mesh.vertices.push_back(row->position + row->right * b);
            mesh.normals.push_back(up);
            mesh.normals.push_back(up);
            mesh.uvs.emplace_back(0.0f, row->distance);
            mesh.uvs.emplace_back(b - a, row->distance);
            if (color) {
                mesh.colors.push_back(*color);
                mesh.colors.push_back(*color);
            }
        }
        for (int r = 0; r + 1 < static_cast<int>(rows.size()); ++r) {
            int left = base + 2 * r, right = left + 1, nextLeft = left + 2, nextRight = left + 3;
            mesh.triangles.insert(mesh.triangles.end(), {left, nextLeft, right, right, nextLeft, nextRight});
        }
    }

    void Chunks() {
        const auto& line = layout.centreLine;
        CentreSample closing = line.front();
        closing.distance = length;
        auto rowAt = [&](size_t i) -> const CentreSample* { return i < line.size() ? &line[i] : &closing; };

        int stripes = sampleStripe.back() + 1;
        int chunkCount = std::max(1, static_cast<int>(std::lround(length / kChunkLength)));
        chunkCount = std::min(chunkCount, stripes);
        // First centre sample of each stripe, plus the closing one.
        std::vector<size_t> stripeStart;
        for (size_t i = 0; i < line.size(); ++i) {
            if (i == 0 || sampleStripe[i] != sampleStripe[i - 1]) stripeStart.push_back(i);
        }
        stripeStart.push_back(line.size());

        const float kerb = TrackLayout::kKerbWidth, verge = def.vergeWidth;
        for (int c = 0; c < chunkCount; ++c) {
            int firstStripe = c * stripes / chunkCount;
            int endStripe = (c + 1) * stripes / chunkCount;
            TrackLayout::Chunk chunk;
            size_t first = stripeStart[firstStripe], end = stripeStart[endStripe];
            chunk.startDistance = rowAt(first)->distance;
            chunk.endDistance = rowAt(end)->distance;

            std::vector<const CentreSample*> rows;
            for (size_t i = first; i <= end; ++i) rows.push_back(rowAt(i));
            AddStrip(chunk.road, rows, -1, 0, 1, 0, nullptr);

            for (int s = firstStripe; s < endStripe; ++s) {
                std::vector<const CentreSample*> stripeRows;
                for (size_t i = stripeStart[s]; i <= stripeStart[s + 1]; ++i) stripeRows.push_back(rowAt(i));
                const Color& color = s % 2 == 0 ? kKerbRed : kKerbWhite;
                AddStrip(chunk.kerbs, stripeRows, -1, -kerb, -1, 0, &color);
                AddStrip(chunk.kerbs, stripeRows, 1, 0, 1, kerb, &color);
            }

            // Verges in runs of one kind; a kind's quads start at the row that carries it.
            size_t runStart = first;
            for (size_t i = first + 1; i <= end; ++i) {
                if (i < end && sampleVerge[i] == sampleVerge[runStart]) continue;
                Ground kind = sampleVerge[runStart];
                auto strip = std::find_if(chunk.verges.begin(), chunk.verges.end(),
                                          [&](const TrackLayout::VergeStrip& v) { return v.kind == kind; });
                if (strip == chunk.verges.end()) {
                    chunk.verges.push_back({kind, {}});
                    strip = chunk.verges.end() - 1;
                }
                std::vector<const CentreSample*> runRows;
                for (size_t k = runStart; k <= i; ++k) runRows.push_back(rowAt(k));
                AddStrip(strip->mesh, runRows, -1, -kerb - verge, -1, -kerb, nullptr);
                AddStrip(strip->mesh, runRows, 1, kerb, 1, kerb + verge, nullptr);
                runStart = i;
            }
            std::sort(chunk.verges.begin(), chunk.verges.end(),
                      [](const auto& a, const auto& b) { return a.kind < b.kind; });

            Walls(chunk, rows);
            Bounds(chunk);
            layout.chunks.push_back(std::move(chunk));
        }
    }

    // Straight boxes along each side, a new one wherever the wall has turned a few degrees. On flat
    // ground, where banking or a rise lifts the road above the ground, the walls reach down to it, so
    // nothing slides under them and then drives about beneath the road; only a bridge, high enough to
    // drive under, stays open below.
    // A car at top speed moves over a metre into a wall in one physics step. The contact pushes it out
    // along the shortest way, so the wall reaches well above and below a car body (the kWallHeight
    // above the road, kFooting below it): out is then back onto the road, never up and over the top.
    void Walls(TrackLayout::Chunk& chunk, const std::vector<const CentreSample*>& rows) const {
        const float maxTurn = std::cos(4 * Mathf::Deg2Rad);
        constexpr float kMaxPiece = 12, kFooting = 1.0f, kBridgeFooting = 0.3f, kBridgeClearance = 4.5f;
        for (float side : {-1.0f, 1.0f}) {
            auto wallPoint = [&](const CentreSample* row) {
                float lateral =
                    row->width * 0.5f + TrackLayout::kKerbWidth + def.vergeWidth + TrackLayout::kWallThickness * 0.5f;
                return row->position + row->right * (side * lateral);
            };
            size_t a = 0;
            while (a + 1 < rows.size()) {
                size_t b = a + 1;
                while (b + 1 < rows.size() && Vector3::Dot(rows[b + 1]->forward, rows[a]->forward) >= maxTurn &&
                       rows[b + 1]->distance - rows[a]->distance <= kMaxPiece)
                    ++b;
                Vector3 pa = wallPoint(rows[a]), pb = wallPoint(rows[b]);
                Vector3 chord = pb - pa;
                float footing = kFooting;
                if (!def.terrain) {
                    float drop = std::max(pa.y, pb.y) - layout.groundHeight;
                    footing = drop < kBridgeClearance ? std::max(kFooting, drop + 0.05f) : kBridgeFooting;
                }
                float height = TrackLayout::kWallHeight + footing;
                chunk.walls.push_back({(pa + pb) * 0.5f + Vector3::up * (height * 0.5f - footing),
                                       Quaternion::LookRotation(chord, Vector3::up),
                                       Vector3(TrackLayout::kWallThickness, height, chord.magnitude() + 0.3f)});
                a = b;
            }
        }
    }

    static void Bounds(TrackLayout::Chunk& chunk) {
        Vector3 lo(Mathf::Infinity, Mathf::Infinity, Mathf::Infinity);
        Vector3 hi(Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity);
        auto grow = [&](const Vector3& p) {
            lo = Vector3::Min(lo, p);
            hi = Vector3::Max(hi, p);
        };
        for (const Vector3& v : chunk.road.vertices) grow(v);
        for (const Vector3& v : chunk.kerbs.vertices) grow(v);
        for (const auto& strip : chunk.verges) {
            for (const Vector3& v : strip.mesh.vertices) grow(v);
        }
        for (const Box& wall : chunk.walls) {
            for (int corner = 0; corner < 8; ++corner) {
                Vector3 local((corner & 1 ? 0.5f : -0.5f) * wall.size.x, (corner & 2 ? 0.5f : -0.5f) * wall.size.y,
                              (corner & 4 ? 0.5f : -0.5f) * wall.size.z);
                grow(wall.center + wall.rotation * local);
            }
        }
        chunk.boundsMin = lo;
        chunk.boundsMax = hi;
    }

    // Nodes spread so that bends get one every ten degrees of turn, straights one every 25 m or so.
    void Route() {
        int window = std::max(1, static_cast<int>(std::lround(12 / step)));
        std::vector<float> density(steps);
        double total = 0;
        for (int i = 0; i < steps; ++i) {
            float sharpest = 0;
            for (int k = -window; k <= window; ++k)
                sharpest = std::max(sharpest, std::abs(curvature[(i + k + steps) % steps]));
            float spacing = sharpest > 1e-6f ? kNodeTurn / sharpest : TrackBuilder::kMaxNodeSpacing;
            spacing = Mathf::Clamp(spacing, TrackBuilder::kMinNodeSpacing + 0.6f, TrackBuilder::kMaxNodeSpacing - 0.6f);
            density[i] = step / spacing;
            total += density[i];
        }
        int count = std::max(3, static_cast<int>(std::lround(total)));
        double per = total / count;
        double accumulated = 0;
        int next = 0;
        for (int i = 0; i < steps && next < count; ++i) {
            // Node `next` sits where the accumulated density reaches next * per, interpolated within the step.
            while (next < count && accumulated + density[i] > next * per - 1e-9) {
                double t = density[i] > 0 ? (next * per - accumulated) / density[i] : 0;
                float d = static_cast<float>((i + std::clamp(t, 0.0, 1.0)) * step);
                layout.route.push_back({d, spline.PointAt(d), spline.TangentAt(d)});
                ++next;
            }
            accumulated += density[i];
        }
    }

    // From the line back past the last grid slot.
    float GridLength() const { return kGridFirstGap + kGridPitch * def.gridSlots; }

    void Grid() {
        // The pole sits on the inside of the first bend.
        float poleSide = 1;
        for (const auto& corner : layout.corners) {
            if (corner.apexDistance > 0) {
                poleSide = corner.curvature >= 0 ? 1.0f : -1.0f;
                break;
            }
        }
        for (int i = 0; i < def.gridSlots; ++i) {
            float d = -(kGridFirstGap + kGridPitch * i);
            float side = i % 2 == 0 ? poleSide : -poleSide;
            float lateral = side * spline.WidthAt(d) * 0.25f;
            Vector3 position = spline.PointAt(d) + spline.NormalAt(d) * lateral + spline.UpAt(d) * kSlotLift;
            layout.grid.push_back({d, lateral, {position, spline.RotationAt(d)}});
        }
        float gridEnd = GridLength();
        float runUp = -std::max(150.0f, gridEnd + 30);
        layout.timeTrialStart = {spline.PointAt(runUp) + spline.UpAt(runUp) * kSlotLift, spline.RotationAt(runUp)};
        layout.finishLine = CrossBox(0, 3, kTriggerHeight + 1);
    }

    void Corners() {
        // A bend is a run of one direction that is tighter than the corner limit somewhere; its ends are
        // where it eases out to a wider radius, so ripples around the limit do not split one bend in two.
        std::vector<Run> runs;
        for (float sign : {1.0f, -1.0f}) {
            std::vector<char> flags(steps);
            for (int i = 0; i < steps; ++i) flags[i] = sign * curvature[i] >= TrackBuilder::kCornerCurvature * 0.75f;
            for (const Run& run : CircularRuns(flags)) {
                float sharpest = 0;
                for (int k = 0; k < run.count; ++k)
                    sharpest = std::max(sharpest, sign * curvature[(run.start + k) % steps]);
                if (sharpest >= TrackBuilder::kCornerCurvature && run.count * step >= 5) runs.push_back(run);
            }
        }
        std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
        for (const Run& run : runs) {
            int apex = run.start;
            for (int k = 0; k < run.count; ++k) {
                int i = (run.start + k) % steps;
                if (std::abs(curvature[i]) > std::abs(curvature[apex])) apex = i;
            }
            layout.corners.push_back({DistanceOf(run.start), DistanceOf(apex),
                                      spline.Wrap(DistanceOf(run.start + run.count)), curvature[apex],
                                      TrackBuilder::CornerSpeed(std::abs(curvature[apex]))});
        }
    }

    void BrakeZones() {
        std::vector<char> braking(steps);
        for (int i = 0; i < steps; ++i) braking[i] = speed[i] < accelerating[i] - 0.5f;
        for (const Run& run : CircularRuns(braking)) {
            // The slowest point after braking: the car follows the bend's own limit down to its apex.
            int apex = (run.start + run.count) % steps;
            for (int k = 0; k < steps; ++k) {
                int next = (apex + 1) % steps;
                if (speed[next] > speed[apex] + 1e-4f) break;
                apex = next;
            }
            float target = Mathf::Clamp(speed[apex], TrackBuilder::kMinTargetSpeed, TrackBuilder::kMaxTargetSpeed);
            float bend = curvature[apex];
            // Within a corner, slow to what its tightest point allows and hold that to there.
            for (const auto& corner : layout.corners) {
                float into = Ahead(corner.startDistance, DistanceOf(apex));
                if (into > Ahead(corner.startDistance, corner.endDistance)) continue;
                if (Ahead(DistanceOf(apex), corner.apexDistance) <= Ahead(corner.startDistance, corner.endDistance)) {
                    apex = IndexOf(corner.apexDistance);
                }
                target = std::min(target, corner.targetSpeed);
                bend = corner.curvature;
                break;
            }
            int before = (run.start - 1 + steps) % steps;
            float approach = accelerating[before];
            if (approach - target < 4) continue;
            constexpr float kLead = 5;  // a moment to react before the braking point
            float start = spline.Wrap(DistanceOf(run.start) - kLead);
            float span = Ahead(start, DistanceOf(apex));
            float braked = std::min(span, kLead + run.count * step);
            TrackLayout::BrakeZone zone;
            zone.startDistance = start;
            zone.brakingLength = braked;
            zone.length = span;
            zone.approachSpeed = approach;
            zone.targetSpeed = target;
            zone.curvature = bend;
            layout.brakeZones.push_back(std::move(zone));
        }
        auto& zones = layout.brakeZones;
        std::sort(zones.begin(), zones.end(),
                  [](const auto& a, const auto& b) { return a.startDistance < b.startDistance; });
        // A second dab of braking inside a zone belongs to that zone.
        for (bool merged = true; merged && zones.size() > 1;) {
            merged = false;
            for (size_t i = 0; i < zones.size() && !merged; ++i) {
                size_t j = (i + 1) % zones.size();
                float gap = Ahead(zones[i].startDistance, zones[j].startDistance);
                if (gap > zones[i].length) continue;
                zones[i].length = std::max(zones[i].length, gap + zones[j].length);
                zones[i].targetSpeed = std::min(zones[i].targetSpeed, zones[j].targetSpeed);
                if (std::abs(zones[j].curvature) > std::abs(zones[i].curvature))
                    zones[i].curvature = zones[j].curvature;
                zones.erase(zones.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
            }
        }
        for (auto& zone : zones) zone.boxes = BoxesAlong(zone.startDistance, zone.length, kTriggerHeight);
    }

    bool InBrakeZone(float d) const {
        for (const auto& zone : layout.brakeZones) {
            if (Ahead(zone.startDistance, d) <= zone.length) return true;
        }
        return false;
    }

    // Road ahead of d before braking starts again.
    float RoomAhead(float d) const {
        float room = length;
        for (const auto& zone : layout.brakeZones) room = std::min(room, Ahead(d, zone.startDistance));
        return room;
    }

    float SectorTime(float from, float to) const {
        double time = 0;
        float span = Ahead(from, to);
        if (span <= 0) span = length;
        for (float d = 0; d < span; d += step) time += step / std::max(1.0f, speed[IndexOf(from + d)]);
        return static_cast<float>(time);
    }

    void Checkpoints() {
        std::vector<float> traps;
        std::vector<Run> longest = straights;
        std::stable_sort(longest.begin(), longest.end(), [](const Run& a, const Run& b) { return a.count > b.count; });
        for (size_t s = 0; s < longest.size() && traps.size() < 2; ++s) {
            if (s == 1 && longest[s].count * step < 250) break;
            const Run& run = longest[s];
            int fastest = run.start;
            for (int k = 0; k < run.count; ++k) {
                int i = (run.start + k) % steps;
                if (speed[i] > speed[fastest]) fastest = i;
            }
            // Just before the braking point, where the speed peaks, and clear of the start line.
            float d = spline.Wrap(DistanceOf(fastest) - 10);
            if (Ahead(d, 0) < 25 || Ahead(0, d) < 25) d = spline.Wrap(d + (Ahead(0, d) < 25 ? 30.0f : -30.0f));
            traps.push_back(d);
        }
        if (traps.empty()) {
            int fastest = static_cast<int>(std::max_element(speed.begin(), speed.end()) - speed.begin());
            traps.push_back(DistanceOf(fastest));
        }
        for (float d : traps) {
            layout.checkpoints.push_back(
                {TrackLayout::CheckpointKind::Speedtrap, d, 0, CrossBox(d, 3, kTriggerHeight)});
        }

        int count = std::clamp(static_cast<int>(std::lround(length / 700)), 3, 5);
        std::vector<float> marks;
        for (int k = 1; k <= count; ++k) {
            float d = length * k / (count + 1);
            for (float trap : traps) {
                if (std::abs(d - trap) < 20) d = spline.Wrap(trap + 25);
            }
            marks.push_back(d);
        }
        std::sort(marks.begin(), marks.end());
        // Each gate pays for the stretch to the next one; the last one's runs over the line to the first
        // gate of the next lap, since crossing the line adds nothing.
        for (size_t k = 0; k < marks.size(); ++k) {
            float next = marks[(k + 1) % marks.size()];
            float seconds = std::ceil(SectorTime(marks[k], next) * kCheckpointSlack);
            layout.checkpoints.push_back({TrackLayout::CheckpointKind::TimeCheckpoint, marks[k], seconds,
                                          CrossBox(marks[k], 3, kTriggerHeight)});
        }
        // The opening budget: from the back of the grid to the first gate, with time to get going.
        const float gridBack = spline.Wrap(-GridLength());
        layout.firstCheckpointTime =
            std::ceil(SectorTime(gridBack, marks.front()) * kCheckpointSlack + kLaunchAllowance);
        std::sort(layout.checkpoints.begin(), layout.checkpoints.end(),
                  [](const auto& a, const auto& b) { return a.distance < b.distance; });
    }

    void NitroTriggers() {
        for (const Run& run : straights) {
            float d = spline.Wrap(DistanceOf(run.start) + 15);
            float room = std::min(RoomAhead(d), run.count * step - 15);
            if (room < 150 || InBrakeZone(d)) continue;
            layout.nitroTriggers.push_back({d, room, CrossBox(d, 4, kTriggerHeight)});
        }
        std::sort(layout.nitroTriggers.begin(), layout.nitroTriggers.end(),
                  [](const auto& a, const auto& b) { return a.distance < b.distance; });
    }

    // Height of the road surface's plane at sample k, continued to the point (x, z).
    float PlaneHeight(int k, float x, float z, float* lateral = nullptr, float* along = nullptr) const {
        const CentreSample& s = layout.centreLine[k];
        Vector3 offset(x - s.position.x, 0, z - s.position.z);
        Vector3 right = Flat(s.right), forward = Flat(s.forward);
        float rightPlan = right.magnitude(), forwardPlan = forward.magnitude();
        float l = Vector3::Dot(offset, right) / rightPlan;
        float a = Vector3::Dot(offset, forward) / forwardPlan;
        if (lateral) *lateral = l;
        if (along) *along = a;
        return s.position.y + l * s.right.y / rightPlan + a * s.forward.y / forwardPlan;
    }

    float NaturalHeight(float x, float z, float ox, float oz) const {
        const auto& terrain = *def.terrain;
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

    void Terrain() {
        if (!def.terrain) return;
        const auto& source = *def.terrain;
        TrackLayout::Terrain terrain;
        Vector3 lo(Mathf::Infinity, 0, Mathf::Infinity), hi(Mathf::NegativeInfinity, 0, Mathf::NegativeInfinity);
        for (const auto& s : layout.centreLine) {
            float c = Corridor(s.width);
            lo = Vector3::Min(lo, Vector3(s.position.x - c, 0, s.position.z - c));
            hi = Vector3::Max(hi, Vector3(s.position.x + c, 0, s.position.z + c));
        }
        terrain.resolution = source.resolution;
        float fitted = std::max(hi.x - lo.x, hi.z - lo.z) + 2 * (source.blendWidth + 60);
        terrain.size = source.size > 0 ? source.size : fitted;
        Vector3 centre = (lo + hi) * 0.5f;
        terrain.origin = Vector3(centre.x - terrain.size * 0.5f, source.baseHeight, centre.z - terrain.size * 0.5f);
        terrain.layers = source.layers;

        uint32_t random = RandomStream(def.seed, 1);
        float ox = RandomValue(random) * 512, oz = RandomValue(random) * 512;
        float sandX = RandomValue(random) * 512, sandZ = RandomValue(random) * 512;

        const int n = terrain.resolution;
        const float spacing = terrain.Spacing();
        // Any grid cell touching the road has all its corners in the flattened band.
        const float margin = 1.5f * spacing * std::sqrt(2.0f);
        const float reach = maxCorridor + margin + source.blendWidth;
        terrain.heights.resize(static_cast<size_t>(n) * n);
        for (int row = 0; row < n; ++row) {
            for (int column = 0; column < n; ++column) {
                float x = terrain.origin.x + column * spacing, z = terrain.origin.z + row * spacing;
                float natural = NaturalHeight(x, z, ox, oz);
                float cap = Mathf::Infinity;
                float nearestSqr = Mathf::Infinity;
                int nearest = -1;
                plan.ForEachNear(x, z, reach, [&](int k) {
                    const CentreSample& s = layout.centreLine[k];
                    float dx = x - s.position.x, dz = z - s.position.z;
                    float sqr = dx * dx + dz * dz;
                    if (sqr < nearestSqr) {
                        nearestSqr = sqr;
                        nearest = k;
                    }
                    float lateral, along;
                    float height = PlaneHeight(k, x, z, &lateral, &along);
                    float corridor = Corridor(s.width);
                    float tolerance =
                        0.5f * kSectionMaxStep * (1 + std::abs(s.curvature) * (corridor + margin)) + 0.05f;
                    if (std::abs(along) <= tolerance && std::abs(lateral) <= corridor + margin) {
                        cap = std::min(cap, height - kSink);
                    }
                });
                float height = natural;
                if (nearest >= 0) {
                    const CentreSample& s = layout.centreLine[nearest];
                    float corridor = Corridor(s.width);
                    float beyond = std::sqrt(nearestSqr) - corridor;
                    float lateral;
                    PlaneHeight(nearest, x, z, &lateral);
                    float edge = corridor + margin;
                    float clamped = Mathf::Clamp(lateral, -edge, edge);
                    // The plane at the edge of the band, followed along the road.
                    const Vector3 right = Flat(s.right);
                    float reference = s.position.y + clamped * s.right.y / right.magnitude() - kSink;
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
                float slopeX = (terrain.HeightAt(x + cellSize, z) - terrain.HeightAt(x - cellSize, z)) / (2 * cellSize);
                float slopeZ = (terrain.HeightAt(x, z + cellSize) - terrain.HeightAt(x, z - cellSize)) / (2 * cellSize);
                float slope = std::sqrt(slopeX * slopeX + slopeZ * slopeZ);
                float kinds[3] = {};
                float dirt = SmoothStep01((slope - 0.3f) / 0.4f);
                float patch = Mathf::PerlinNoise(x / 90 + sandX, z / 90 + sandZ);
                float sand = SmoothStep01((patch - 0.66f) / 0.1f) * (1 - dirt);
                kinds[static_cast<int>(Ground::Dirt)] = dirt;
                kinds[static_cast<int>(Ground::Sand)] = sand;
                kinds[static_cast<int>(Ground::Grass)] = std::max(0.0f, 1 - dirt - sand);

                float nearestSqr = Mathf::Infinity;
                int nearest = -1;
                plan.ForEachNear(x, z, maxCorridor + 10, [&](int k) {
                    const Vector3& p = layout.centreLine[k].position;
                    float sqr = (x - p.x) * (x - p.x) + (z - p.z) * (z - p.z);
                    if (sqr < nearestSqr) {
                        nearestSqr = sqr;
                        nearest = k;
                    }
                });
                if (nearest >= 0) {
                    float beyond = std::sqrt(nearestSqr) - Corridor(layout.centreLine[nearest].width);
                    float t = Mathf::Clamp01(beyond / 8);
                    int verge = static_cast<int>(sampleVerge[nearest]);
                    for (int kind = 0; kind < 3; ++kind)
                        kinds[kind] = Mathf::Lerp(kind == verge ? 1.0f : 0.0f, kinds[kind], t);
                }

                float* out = &terrain.alphas[(static_cast<size_t>(row) * cells + column) * layerCount];
                for (int kind = 0; kind < 3; ++kind) {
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
        layout.terrain = std::move(terrain);
    }

    float GroundAt(float x, float z) const {
        return layout.terrain ? layout.terrain->HeightAt(x, z) : layout.groundHeight;
    }

    // True when (x, z) is at least `clearance` outside every wall of the track, leaving out the stretch of
    // `skip` metres either side of `around`.
    bool ClearOfRoad(float x, float z, float clearance, float around = 0, float skip = -1) const {
        bool clear = true;
        plan.ForEachNear(x, z, maxCorridor + clearance + kSectionMaxStep, [&](int k) {
            const CentreSample& s = layout.centreLine[k];
            if (std::min(Ahead(around, s.distance), Ahead(s.distance, around)) <= skip) return;
            float dx = x - s.position.x, dz = z - s.position.z;
            // Samples are up to a stripe apart: the line between two can pass half a step closer.
            float reachK = Corridor(s.width) + clearance + 0.5f * kSectionMaxStep;
            if (dx * dx + dz * dz < reachK * reachK) clear = false;
        });
        return clear;
    }

    void Scenery() {
        uint32_t random = RandomStream(def.seed, 2);
        if (def.sceneryDensity > 0) {
            float spacing = 100 / def.sceneryDensity;
            for (float side : {-1.0f, 1.0f}) {
                float d = RandomValue(random) * spacing;
                while (d < length) {
                    float width = spline.WidthAt(d);
                    float lateral = side * (Corridor(width) + 4 + RandomValue(random) * 26);
                    Vector3 right = Flat(spline.NormalAt(d)).normalized();
                    Vector3 at = spline.PointAt(d) + right * lateral;
                    float pick = RandomValue(random);
                    float yaw = RandomValue(random) * 360;
                    float scale = 0.8f + RandomValue(random) * 0.6f;
                    bool inside = !layout.terrain || (layout.terrain->Contains(at.x - 5, at.z - 5) &&
                                                      layout.terrain->Contains(at.x + 5, at.z + 5));
                    if (inside && ClearOfRoad(at.x, at.z, 3)) {
                        auto kind = pick < 0.75f ? TrackLayout::SceneryKind::Tree : TrackLayout::SceneryKind::Rock;
                        layout.scenery.push_back({kind, Vector3(at.x, GroundAt(at.x, at.z), at.z), yaw, scale});
                    }
                    d += spacing * (0.6f + 0.8f * RandomValue(random));
                }
            }
        }
        // Distance boards on the outside of each bend, counting down to where braking should be done.
        for (const auto& zone : layout.brakeZones) {
            float entry = zone.startDistance + zone.brakingLength;
            float side = zone.curvature >= 0 ? -1.0f : 1.0f;
            for (float before : {150.0f, 100.0f, 50.0f}) {
                if (before > zone.brakingLength + 50) continue;
                float d = spline.Wrap(entry - before);
                float lateral = side * (Corridor(spline.WidthAt(d)) + 1);
                Vector3 at = spline.PointAt(d) + Flat(spline.NormalAt(d)).normalized() * lateral;
                if (!ClearOfRoad(at.x, at.z, 0.5f, d, 40)) continue;
                if (layout.terrain && !layout.terrain->Contains(at.x, at.z)) continue;
                float yaw = std::atan2(spline.TangentAt(d).x, spline.TangentAt(d).z) * Mathf::Rad2Deg;
                layout.scenery.push_back(
                    {TrackLayout::SceneryKind::Post, Vector3(at.x, GroundAt(at.x, at.z), at.z), yaw + 180, 1});
            }
        }
    }

    TrackLayout Make() {
        layout.name = def.name;
        layout.length = length;
        layout.vergeWidth = def.vergeWidth;
        layout.sky = def.sky;
        layout.timeOfDay = def.timeOfDay;
        if (spline.ControlPointCount() < 4 || length <= 0) return layout;
        Profile();
        CentreLine();
        float lowest = Mathf::Infinity;
        for (const auto& s : layout.centreLine) {
            float edge = s.width * 0.5f + TrackLayout::kKerbWidth + def.vergeWidth;
            lowest = std::min({lowest, s.position.y - std::abs(s.right.y) * edge});
        }
        layout.groundHeight = lowest - kSink;
        Chunks();
        Route();
        Corners();
        Grid();
        BrakeZones();
        Checkpoints();
        NitroTriggers();
        Terrain();
        Scenery();
        return std::move(layout);
    }
};

std::string Metres(float distance) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(0);
    text << distance << " m";
    return text.str();
}

}  // namespace

float TrackBuilder::CornerSpeed(float curvature) {
    float k = std::abs(curvature);
    if (k < 1e-6f) return kMaxTargetSpeed;
    return Mathf::Clamp(std::sqrt(kGrip * kGravity / k), kMinTargetSpeed, kMaxTargetSpeed);
}

TrackLayout TrackBuilder::Build(const TrackDefinition& definition) { return Builder(definition).Make(); }

TrackBuilder::Report TrackBuilder::Validate(const TrackLayout& layout) {
    Report report;
    auto problem = [&](const std::string& text) { report.problems.push_back(layout.name + ": " + text); };
    const auto& line = layout.centreLine;
    if (line.size() < 8 || layout.length <= 0) {
        problem("the centre line is missing");
        return report;
    }
    const float length = layout.length;
    auto ahead = [&](float a, float b) {
        float d = std::fmod(b - a, length);
        return d < 0 ? d + length : d;
    };
    auto nearestSample = [&](const Vector3& p) {
        size_t best = 0;
        float bestSqr = Mathf::Infinity;
        for (size_t i = 0; i < line.size(); ++i) {
            float sqr = (line[i].position - p).sqrMagnitude();
            if (sqr < bestSqr) {
                bestSqr = sqr;
                best = i;
            }
        }
        return best;
    };

    // Route: enough nodes, evenly spread, in driving order.
    const auto& route = layout.route;
    if (route.size() < 3) {
        problem("the route has fewer than three nodes");
    } else {
        for (size_t i = 0; i < route.size(); ++i) {
            const auto& node = route[i];
            const auto& next = route[(i + 1) % route.size()];
            float gap = Vector3::Distance(node.position, next.position);
            if (gap < kMinNodeSpacing - 0.25f || gap > kMaxNodeSpacing + 0.25f) {
                problem("route nodes " + std::to_string(i) + " and " + std::to_string((i + 1) % route.size()) +
                        " are " + Metres(gap) + " apart");
            }
            if (i + 1 < route.size() && next.distance <= node.distance) {
                problem("route node " + std::to_string(i + 1) + " is not ahead of node " + std::to_string(i));
            }
            if (Vector3::Dot(next.position - node.position, node.forward) <= 0) {
                problem("route node " + std::to_string(i) + " faces away from the next node");
            }
        }
    }

    // Grid: on the asphalt, facing the way the race goes, cars not touching.
    if (layout.grid.size() < 10)
        problem("the grid has " + std::to_string(layout.grid.size()) + " slots, fewer than 10");
    for (size_t i = 0; i < layout.grid.size(); ++i) {
        const auto& slot = layout.grid[i];
        const auto& s = line[nearestSample(slot.pose.position)];
        float lateral = Vector3::Dot(slot.pose.position - s.position, s.right);
        if (std::abs(lateral) + kCarHalfWidth > s.width * 0.5f)
            problem("grid slot " + std::to_string(i + 1) + " is off the road");
        if (Vector3::Dot(slot.pose.rotation * Vector3::forward, s.forward) < 0.97f) {
            problem("grid slot " + std::to_string(i + 1) + " does not face the driving direction");
        }
        for (size_t j = 0; j < i; ++j) {
            if (Vector3::Distance(slot.pose.position, layout.grid[j].pose.position) < kCarLength) {
                problem("grid slots " + std::to_string(j + 1) + " and " + std::to_string(i + 1) + " overlap");
            }
        }
    }

    // The road passing over or into itself. Neighbouring samples always overlap, so only samples further apart
    // along the road than their corridors could bend round count.
    struct Cluster {
        float a, b, aLo, aHi, bLo, bHi, clearance;
        Vector3 point;
        float bestPlan;
        bool designed;
        bool aLower;
    };
    std::vector<Cluster> clusters;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto& si = line[i];
        float ci = layout.CorridorHalfWidth(si.width);
        for (size_t j = i + 1; j < line.size(); ++j) {
            const auto& sj = line[j];
            float cj = layout.CorridorHalfWidth(sj.width);
            float dx = si.position.x - sj.position.x, dz = si.position.z - sj.position.z;
            float reach = ci + cj;
            if (dx * dx + dz * dz >= reach * reach) continue;
            float apart = std::min(ahead(si.distance, sj.distance), ahead(sj.distance, si.distance));
            if (apart < 1.5f * reach + 10) continue;
            float plan = std::sqrt(dx * dx + dz * dz);
            float clearance = std::abs(si.position.y - sj.position.y);
            bool designed = clearance >= kMinClearance;
            Cluster* cluster = nullptr;
            for (auto& c : clusters) {
                if (si.distance >= c.aLo - 50 && si.distance <= c.aHi + 50 && sj.distance >= c.bLo - 50 &&
                    sj.distance <= c.bHi + 50)
                    cluster = &c;
            }
            if (!cluster) {
                bool aLower = si.position.y <= sj.position.y;
                clusters.push_back({si.distance, sj.distance, si.distance, si.distance, sj.distance, sj.distance,
                                    clearance, aLower ? si.position : sj.position, plan, designed, aLower});
                continue;
            }
            cluster->aLo = std::min(cluster->aLo, si.distance);
            cluster->aHi = std::max(cluster->aHi, si.distance);
            cluster->bLo = std::min(cluster->bLo, sj.distance);
            cluster->bHi = std::max(cluster->bHi, sj.distance);
            cluster->clearance = std::min(cluster->clearance, clearance);
            cluster->designed = cluster->designed && designed;
            if (plan < cluster->bestPlan) {
                cluster->bestPlan = plan;
                cluster->a = si.distance;
                cluster->b = sj.distance;
                cluster->aLower = si.position.y <= sj.position.y;
                cluster->point = cluster->aLower ? si.position : sj.position;
            }
        }
    }
    for (const auto& c : clusters) {
        if (!c.designed) {
            problem("the road runs into itself at " + Metres(c.a) + " and " + Metres(c.b) + " (" + Metres(c.clearance) +
                    " of height between them)");
            continue;
        }
        report.crossings.push_back({c.aLower ? c.a : c.b, c.aLower ? c.b : c.a, c.point, c.clearance});
    }

    // Shape: drivable slopes, and bends wide enough that the inside edge does not fold over.
    for (size_t i = 0; i < line.size(); ++i) {
        const auto& s = line[i];
        const auto& next = line[(i + 1) % line.size()];
        float run = std::sqrt((next.position.x - s.position.x) * (next.position.x - s.position.x) +
                              (next.position.z - s.position.z) * (next.position.z - s.position.z));
        if (run > 0.1f && std::abs(next.position.y - s.position.y) / run > kMaxGrade + 0.005f) {
            problem("the road is steeper than " + std::to_string(static_cast<int>(kMaxGrade * 100)) + " % at " +
                    Metres(s.distance));
            break;
        }
    }
    for (const auto& s : line) {
        if (std::abs(s.curvature) * layout.CorridorHalfWidth(s.width) > 0.95f) {
            problem("the bend at " + Metres(s.distance) + " is too tight for the road's width");
            break;
        }
    }

    // Triggers the race needs.
    int timed = 0, traps = 0;
    for (const auto& checkpoint : layout.checkpoints) {
        (checkpoint.kind == TrackLayout::CheckpointKind::TimeCheckpoint ? timed : traps)++;
    }
    if (timed < 3 || timed > 5) problem(std::to_string(timed) + " time checkpoints, not 3 to 5");
    if (traps < 1 || traps > 2) problem(std::to_string(traps) + " speed traps, not 1 or 2");
    for (const auto& zone : layout.brakeZones) {
        if (zone.targetSpeed < kMinTargetSpeed || zone.targetSpeed > kMaxTargetSpeed || zone.boxes.empty()) {
            problem("the brake zone at " + Metres(zone.startDistance) + " is malformed");
        }
    }

    // Terrain: around the whole track and under the road everywhere.
    if (layout.terrain) {
        const auto& terrain = *layout.terrain;
        int above = 0;
        float first = 0;
        for (const auto& s : line) {
            float edge = s.width * 0.5f + TrackLayout::kKerbWidth + layout.vergeWidth;
            for (float lateral = -edge; lateral <= edge + 1e-3f; lateral += edge / 4) {
                Vector3 p = s.position + s.right * lateral;
                if (!terrain.Contains(p.x, p.z)) {
                    problem("the road leaves the terrain at " + Metres(s.distance));
                    return report;
                }
                if (terrain.HeightAt(p.x, p.z) > p.y + 0.01f && above++ == 0) first = s.distance;
            }
        }
        if (above) problem("the terrain rises through the road at " + Metres(first));
    }

    for (const auto& spot : layout.scenery) {
        for (const auto& s : line) {
            float dx = spot.position.x - s.position.x, dz = spot.position.z - s.position.z;
            float wall = layout.CorridorHalfWidth(s.width);
            if (dx * dx + dz * dz < wall * wall) {
                problem("scenery inside the walls at " + Metres(s.distance));
                return report;
            }
        }
    }
    return report;
}
