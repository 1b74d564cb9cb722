/*
 * Turns a track's spline and definition into the geometry stored in a shared layout. CentreLine
 * must run first: it writes the cross-sections and the flat ground height, plus per-sample stripe
 * and verge tables that match the centre line index for index. Chunks then cuts that line into
 * meshes, walls and bounds, and ClearOfRoad searches it by position. Route works from the speed
 * plan's curvature alone, while Grid also needs the layout's corners filled in beforehand. These
 * four steps append to the layout, so running one twice would duplicate its output.
 */
#include "content/TrackRoad.h"

#include <algorithm>
#include <cmath>

#include "content/TrackValidator.h"
#include "platform/core/Mathf.h"

namespace {

using Ground = TrackDefinition::Ground;
using Box = TrackLayout::Box;
using MeshData = TrackLayout::MeshData;
using CentreSample = TrackLayout::CentreSample;

// A target only: Chunks rounds the lap to a whole number of chunks and cuts them at stripe
// boundaries, so real lengths differ a little.
constexpr float kChunkLength = 150;
constexpr float kGridFirstGap = 6;                // pole slot's centre behind the line
constexpr float kGridPitch = 5;                   // between successive slots, alternating sides
constexpr float kSlotLift = 0.5f;                 // a car set on a slot settles onto its wheels
constexpr float kNodeTurn = 10 * Mathf::Deg2Rad;  // heading change between route nodes in a bend

const Color kKerbRed{0.78f, 0.08f, 0.07f, 1};
const Color kKerbWhite{0.95f, 0.95f, 0.95f, 1};

// One strip of quads between two lateral offsets (factor of the half width, plus metres), over rows.
void AddStrip(MeshData& mesh, const std::vector<const CentreSample*>& rows, float factorA, float addA, float factorB,
              float addB, const Color* color) {
    // Indices start after the vertices already there, so several strips can share one mesh without
    // sharing vertices.
    int base = static_cast<int>(mesh.vertices.size());
    for (const CentreSample* row : rows) {
        Vector3 up = Vector3::Cross(row->forward, row->right).normalized();
        // With factor -1 and add -kerb on a 10 m road, the edge lies 5 m plus one kerb width left
        // of the centre.
        float a = factorA * row->width * 0.5f + addA;
        float b = factorB * row->width * 0.5f + addB;
        mesh.vertices.push_back(row->position + row->right * a);
        mesh.vertices.push_back(row->position + row->right * b);
        mesh.normals.push_back(up);
        mesh.normals.push_back(up);
        // Texture coordinates are in metres, across the strip and along the lap, so a texture
        // keeps its scale whatever the road's width.
        mesh.uvs.emplace_back(0.0f, row->distance);
        mesh.uvs.emplace_back(b - a, row->distance);
        // A mesh must get a colour for every strip or for none, or its colours would no longer
        // line up with its vertices.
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

void Bounds(TrackLayout::Chunk& chunk) {
    // Starting from inverted infinities lets the first point set both corners.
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
        // The three bits of the corner number pick the sign on each axis, so a rotated wall is
        // bounded by its eight real corners.
        for (int corner = 0; corner < 8; ++corner) {
            Vector3 local((corner & 1 ? 0.5f : -0.5f) * wall.size.x, (corner & 2 ? 0.5f : -0.5f) * wall.size.y,
                          (corner & 4 ? 0.5f : -0.5f) * wall.size.z);
            grow(wall.center + wall.rotation * local);
        }
    }
    chunk.boundsMin = lo;
    chunk.boundsMax = hi;
}

}  // namespace

// The four arguments are kept as references, so they must outlive this object.
TrackRoad::TrackRoad(const TrackDefinition& definition, const TrackSpline& spline, const TrackSpeedPlan& plan,
                     TrackLayout& layout)
    : def_(definition), spline_(spline), speeds_(plan), layout_(layout), length_(spline.Length()) {}

Ground TrackRoad::VergeAt(float distance) const {
    // The control point that opens the segment decides its verge, and one without a verge of its
    // own falls back to the track's default.
    const auto& point = spline_.ControlPoint(spline_.SegmentAt(distance));
    return point.verge.value_or(def_.verge);
}

Box TrackRoad::CrossBox(float distance, float depth, float height) const {
    Vector3 up = spline_.UpAt(distance);
    float across = 2 * (spline_.WidthAt(distance) * 0.5f + TrackLayout::kKerbWidth + def_.vergeWidth);
    // The box starts half a metre below the road surface, so height 6 spans -0.5 to 5.5 along the
    // road's up direction and leaves no gap underneath on an uneven surface.
    return {spline_.PointAt(distance) + up * (height * 0.5f - 0.5f), spline_.RotationAt(distance),
            Vector3(across, height, depth)};
}

std::vector<Box> TrackRoad::BoxesAlong(float from, float span, float height) const {
    std::vector<Box> boxes;
    constexpr float kMaxPiece = 40;
    // Turn limits are compared as cosines, so a dot product below this value means the road has
    // turned more than six degrees since the piece began.
    const float maxTurn = std::cos(6 * Mathf::Deg2Rad);
    float a = from;
    float end = from + span;
    // A remainder of half a metre or less gets no box of its own, and neither does a span that
    // short.
    while (a < end - 0.5f) {
        float b = a;
        Vector3 heading = spline_.TangentAt(a);
        // Each piece takes the widest road found along it, so the box still covers both verges
        // where the width changes.
        float widest = spline_.WidthAt(a);
        while (b < end && b - a < kMaxPiece) {
            float next = std::min(end, b + 1);
            if (Vector3::Dot(spline_.TangentAt(next), heading) < maxTurn) break;
            b = next;
            widest = std::max(widest, spline_.WidthAt(b));
        }
        // If the very first metre already turns too far, the piece is forced forward by up to a
        // metre; otherwise the loop would never advance.
        if (b <= a) b = std::min(end, a + 1);
        Vector3 pa = spline_.PointAt(a), pb = spline_.PointAt(b);
        Vector3 chord = pb - pa;
        float across = 2 * (widest * 0.5f + TrackLayout::kKerbWidth + def_.vergeWidth);
        // Two extra metres of length make neighbouring boxes overlap around a joint, so nothing
        // slips between them where the heading changes.
        boxes.push_back({(pa + pb) * 0.5f + Vector3::up * (height * 0.5f - 0.5f),
                         Quaternion::LookRotation(chord, Vector3::up), Vector3(across, height, chord.magnitude() + 2)});
        a = b;
    }
    return boxes;
}

void TrackRoad::CentreLine() {
    // A 1000 m lap gives 333 stripes, made even as 334, each about 2.994 m long, so whole stripes
    // fill the lap exactly.
    int stripes = std::max(4, static_cast<int>(std::lround(length_ / kStripeLength)));
    stripes += stripes % 2;  // an even count, so red never meets red across the start line
    float stripe = length_ / stripes;
    for (int s = 0; s < stripes; ++s) {
        float sharpest = 0;
        // Looks at the plan's steps across the whole stripe and slightly past its end, so a bend
        // that begins mid-stripe still tightens the sections.
        for (int i = speeds_.IndexOf(s * stripe), k = 0; k <= static_cast<int>(stripe / speeds_.step) + 1; ++k) {
            sharpest = std::max(sharpest, std::abs(spline_.CurvatureAt(speeds_.DistanceOf((i + k) % speeds_.steps))));
        }
        // Aims for about two degrees (0.035 rad) of turn per section. At a 50 m radius that is
        // 1.75 m, so a 3 m stripe is cut into two parts of 1.5 m.
        float wanted =
            sharpest > 1e-6f ? Mathf::Clamp(0.035f / sharpest, kSectionMinStep, kSectionMaxStep) : kSectionMaxStep;
        // The small subtraction stops rounding error from turning a ratio just over 1 into two
        // parts.
        int parts = std::max(1, static_cast<int>(std::ceil(stripe / wanted - 1e-3f)));
        for (int p = 0; p < parts; ++p) {
            float d = s * stripe + p * stripe / parts;
            layout_.centreLine.push_back(Sample(d));
            sampleStripe_.push_back(s);
        }
    }
    for (size_t i = 0; i < layout_.centreLine.size(); ++i) {
        const CentreSample& sample = layout_.centreLine[i];
        sampleVerge_.push_back(VergeAt(sample.distance));
        plan_.Add(static_cast<int>(i), sample.position);
        // The widest corridor sets the search radius in ClearOfRoad, which would miss wide
        // stretches if this were too small.
        maxCorridor_ = std::max(maxCorridor_, Corridor(sample.width));
    }
    float lowest = Mathf::Infinity;
    for (const auto& s : layout_.centreLine) {
        float edge = s.width * 0.5f + TrackLayout::kKerbWidth + def_.vergeWidth;
        // Banking drops one outer verge edge below the centre: with right.y at 0.1 and an edge 10
        // m out, it lies 1 m lower. The ground must clear that edge, not just the centre line.
        lowest = std::min({lowest, s.position.y - std::abs(s.right.y) * edge});
    }
    layout_.groundHeight = lowest - kSink;
}

CentreSample TrackRoad::Sample(float d) const {
    return {
        d, spline_.PointAt(d), spline_.TangentAt(d), spline_.NormalAt(d), spline_.WidthAt(d), spline_.CurvatureAt(d)};
}

void TrackRoad::Chunks() {
    const auto& line = layout_.centreLine;
    // The lap closes on a copy of the first sample whose distance is the full length. Reusing the
    // first sample itself would run the last quad's texture from the lap's end back to 0.
    CentreSample closing = line.front();
    closing.distance = length_;
    auto rowAt = [&](size_t i) -> const CentreSample* { return i < line.size() ? &line[i] : &closing; };

    int stripes = sampleStripe_.back() + 1;
    int chunkCount = std::max(1, static_cast<int>(std::lround(length_ / kChunkLength)));
    // With no more chunks than stripes, each chunk gets at least one stripe and so at least two
    // rows.
    chunkCount = std::min(chunkCount, stripes);
    // First centre sample of each stripe, plus the closing one.
    std::vector<size_t> stripeStart;
    for (size_t i = 0; i < line.size(); ++i) {
        if (i == 0 || sampleStripe_[i] != sampleStripe_[i - 1]) stripeStart.push_back(i);
    }
    // The extra entry lets stripe s always end at stripeStart[s + 1], the last one included.
    stripeStart.push_back(line.size());

    const float kerb = TrackLayout::kKerbWidth, verge = def_.vergeWidth;
    for (int c = 0; c < chunkCount; ++c) {
        // Integer division spreads the stripes evenly: 334 stripes in 7 chunks start at 0, 47, 95
        // and so on, with each chunk ending where the next begins.
        int firstStripe = c * stripes / chunkCount;
        int endStripe = (c + 1) * stripes / chunkCount;
        TrackLayout::Chunk chunk;
        size_t first = stripeStart[firstStripe], end = stripeStart[endStripe];
        chunk.startDistance = rowAt(first)->distance;
        chunk.endDistance = rowAt(end)->distance;

        std::vector<const CentreSample*> rows;
        // The end row is included, so neighbouring chunks both carry the boundary row and meet
        // without a gap.
        for (size_t i = first; i <= end; ++i) rows.push_back(rowAt(i));
        AddStrip(chunk.road, rows, -1, 0, 1, 0, nullptr);

        for (int s = firstStripe; s < endStripe; ++s) {
            std::vector<const CentreSample*> stripeRows;
            for (size_t i = stripeStart[s]; i <= stripeStart[s + 1]; ++i) stripeRows.push_back(rowAt(i));
            const Color& color = s % 2 == 0 ? kKerbRed : kKerbWhite;
            // Each stripe has its own vertices, boundary rows included, which keeps the colour
            // change sharp instead of blending from red to white.
            AddStrip(chunk.kerbs, stripeRows, -1, -kerb, -1, 0, &color);
            AddStrip(chunk.kerbs, stripeRows, 1, 0, 1, kerb, &color);
        }

        // Verges in runs of one kind; a kind's quads start at the row that carries it.
        size_t runStart = first;
        for (size_t i = first + 1; i <= end; ++i) {
            // The end test comes first because sampleVerge_ has no entry for the closing row,
            // which the last chunk reaches.
            if (i < end && sampleVerge_[i] == sampleVerge_[runStart]) continue;
            Ground kind = sampleVerge_[runStart];
            auto strip = std::find_if(chunk.verges.begin(), chunk.verges.end(),
                                      [&](const TrackLayout::VergeStrip& v) { return v.kind == kind; });
            // A kind that returns later in the chunk extends its existing mesh, so there is one
            // mesh per kind. The iterator is fetched again after push_back, which may move the
            // elements.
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

        // Bounds reads the walls, so they must be built first.
        Walls(chunk, rows);
        Bounds(chunk);
        layout_.chunks.push_back(std::move(chunk));
    }
}

// Straight boxes along each side, a new one wherever the wall has turned a few degrees. On flat
// ground, where banking or a rise lifts the road above the ground, the walls reach down to it, so
// nothing slides under them and then drives about beneath the road; only a bridge, high enough to
// drive under, stays open below.
// A car at top speed moves over a metre into a wall in one physics step. The contact pushes it out
// along the shortest way, so the wall reaches well above and below a car body (the kWallHeight
// above the road, kFooting below it): out is then back onto the road, never up and over the top.
void TrackRoad::Walls(TrackLayout::Chunk& chunk, const std::vector<const CentreSample*>& rows) const {
    const float maxTurn = std::cos(4 * Mathf::Deg2Rad);
    constexpr float kMaxPiece = 12, kFooting = 1.0f, kBridgeFooting = 0.3f, kBridgeClearance = 4.5f;
    for (float side : {-1.0f, 1.0f}) {
        auto wallPoint = [&](const CentreSample* row) {
            float lateral =
                row->width * 0.5f + TrackLayout::kKerbWidth + def_.vergeWidth + TrackLayout::kWallThickness * 0.5f;
            // Half the wall's thickness is added to the offset, so its inner face stands on the
            // verge's outer edge.
            return row->position + row->right * (side * lateral);
        };
        size_t a = 0;
        while (a + 1 < rows.size()) {
            // A piece spans at least one pair of rows even when they turn more than the limit, so
            // the loop always moves on.
            size_t b = a + 1;
            while (b + 1 < rows.size() && Vector3::Dot(rows[b + 1]->forward, rows[a]->forward) >= maxTurn &&
                   rows[b + 1]->distance - rows[a]->distance <= kMaxPiece)
                ++b;
            Vector3 pa = wallPoint(rows[a]), pb = wallPoint(rows[b]);
            Vector3 chord = pb - pa;
            float footing = kFooting;
            if (!def_.terrain) {
                float drop = std::max(pa.y, pb.y) - layout_.groundHeight;
                // A road 2 m above flat ground gets a 2.05 m footing, ending just under the
                // ground; at 0.5 m the 1 m minimum applies, and from 4.5 m up it counts as a
                // bridge.
                footing = drop < kBridgeClearance ? std::max(kFooting, drop + 0.05f) : kBridgeFooting;
            }
            float height = TrackLayout::kWallHeight + footing;
            // The centre is placed so that the wall reaches from the footing below the road to
            // kWallHeight above it, and the extra length closes the joints on the outside of a
            // bend.
            chunk.walls.push_back({(pa + pb) * 0.5f + Vector3::up * (height * 0.5f - footing),
                                   Quaternion::LookRotation(chord, Vector3::up),
                                   Vector3(TrackLayout::kWallThickness, height, chord.magnitude() + 0.3f)});
            a = b;
        }
    }
}

// Nodes spread so that bends get one every ten degrees of turn, straights one every 25 m or so.
void TrackRoad::Route() {
    // Curvature is taken from 12 m either side, so nodes already draw closer together before a
    // bend starts.
    int window = std::max(1, static_cast<int>(std::lround(12 / speeds_.step)));
    std::vector<float> density(speeds_.steps);
    double total = 0;
    for (int i = 0; i < speeds_.steps; ++i) {
        float sharpest = 0;
        for (int k = -window; k <= window; ++k)
            sharpest = std::max(sharpest, std::abs(speeds_.curvature[(i + k + speeds_.steps) % speeds_.steps]));
        float spacing = sharpest > 1e-6f ? kNodeTurn / sharpest : TrackValidator::kMaxNodeSpacing;
        spacing = Mathf::Clamp(spacing, TrackValidator::kMinNodeSpacing + 0.6f, TrackValidator::kMaxNodeSpacing - 0.6f);
        // Density is the share of a node gap that one step covers, so its sum over the lap is the
        // ideal number of nodes.
        density[i] = speeds_.step / spacing;
        total += density[i];
    }
    int count = std::max(3, static_cast<int>(std::lround(total)));
    // Spreads the rounding over the lap: a total of 80.4 gives 80 nodes 1.005 apart in density,
    // and the gap from the last node back to the first matches the others.
    double per = total / count;
    double accumulated = 0;
    int next = 0;
    for (int i = 0; i < speeds_.steps && next < count; ++i) {
        // Node `next` sits where the accumulated density reaches next * per, interpolated within the step.
        while (next < count && accumulated + density[i] > next * per - 1e-9) {
            double t = density[i] > 0 ? (next * per - accumulated) / density[i] : 0;
            float d = static_cast<float>((i + std::clamp(t, 0.0, 1.0)) * speeds_.step);
            layout_.route.push_back({d, spline_.PointAt(d), spline_.TangentAt(d)});
            ++next;
        }
        accumulated += density[i];
    }
}

// With 20 slots this is 106 m, one pitch behind the last slot at 101 m.
float TrackRoad::GridLength() const { return kGridFirstGap + kGridPitch * def_.gridSlots; }

void TrackRoad::Grid() {
    // The pole sits on the inside of the first bend.
    float poleSide = 1;
    for (const auto& corner : layout_.corners) {
        if (corner.apexDistance > 0) {
            poleSide = corner.curvature >= 0 ? 1.0f : -1.0f;
            break;
        }
    }
    // At least kGridSlots places are laid even when the track declares fewer, so the slots can
    // reach well beyond GridLength.
    for (int i = 0, slots = std::max(def_.gridSlots, kGridSlots); i < slots; ++i) {
        // Distances count backwards from the line, so the pole is at -6 and the next slot at -11;
        // the spline must accept negative distances.
        float d = -(kGridFirstGap + kGridPitch * i);
        float side = i % 2 == 0 ? poleSide : -poleSide;
        // A quarter of the width puts each car in the middle of its half of the road, 3 m off
        // centre on a 12 m road.
        float lateral = side * spline_.WidthAt(d) * 0.25f;
        Vector3 position = spline_.PointAt(d) + spline_.NormalAt(d) * lateral + spline_.UpAt(d) * kSlotLift;
        layout_.grid.push_back({d, lateral, {position, spline_.RotationAt(d)}});
    }
    float gridEnd = GridLength();
    // The run-up is at least 150 m: 20 slots give 136 and stay at 150, while 30 slots give 186.
    float runUp = -std::max(150.0f, gridEnd + 30);
    layout_.timeTrialStart = {spline_.PointAt(runUp) + spline_.UpAt(runUp) * kSlotLift, spline_.RotationAt(runUp)};
    layout_.finishLine = CrossBox(0, 3, kTriggerHeight + 1);
}

bool TrackRoad::ClearOfRoad(float x, float z, float clearance, float around, float skip) const {
    bool clear = true;
    // Any sample able to fail the test below lies within this radius, since it uses the widest
    // corridor and a full step where the test adds half a step.
    plan_.ForEachNear(x, z, maxCorridor_ + clearance + kSectionMaxStep, [&](int k) {
        const CentreSample& s = layout_.centreLine[k];
        // The smaller of the two distances is the shorter way round the lap, so the skipped
        // stretch also works across the start line.
        if (std::min(speeds_.Ahead(around, s.distance), speeds_.Ahead(s.distance, around)) <= skip) return;
        float dx = x - s.position.x, dz = z - s.position.z;
        // Samples are up to a stripe apart: the line between two can pass half a step closer.
        float reachK = Corridor(s.width) + clearance + 0.5f * kSectionMaxStep;
        // Only the distance seen from above counts, so a road passing overhead or below blocks the
        // point too.
        if (dx * dx + dz * dz < reachK * reachK) clear = false;
    });
    return clear;
}
