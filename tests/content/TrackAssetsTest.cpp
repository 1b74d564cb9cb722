/*
 * Holds the track files to the limits the game drives by. Each file is loaded, built and validated
 * once and kept in a map; the parameterised tests then measure the finished layout against a
 * spline made from the same control points. A table gives each track its own expected rise,
 * banking, corners and crossings, while the other limits are shared. Tests that need terrain run
 * on a second list filtered from that table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "content/TrackBuilder.h"
#include "content/TrackRoad.h"
#include "content/TrackSpeedPlan.h"
#include "content/TrackSpline.h"
#include "content/TrackValidator.h"

namespace {

// The five tracks of the game, each with what makes it different.
struct TrackCase {
    // The file name without directory or ending. It is also the key of the cache below, so two
    // rows must not share one.
    const char* file;
    const char* name;
    bool terrain;
    int crossings;
    float minRise, maxRise;  // highest minus lowest point of the road
    float minBank;           // steepest banking somewhere on the lap, degrees
    float maxSharpest;       // the tightest corner is at least this tight (radius, m)
    int minCorners;
};

// GoogleTest uses this to show the file name in its messages; without it the struct would be
// printed as raw bytes.
std::ostream& operator<<(std::ostream& os, const TrackCase& c) { return os << c.file; }

// A 0 in a minimum column asks nothing, because rise and bank cannot measure below it. Read the
// second row like this: the road must rise between 20 and 60 m, its tightest corner must have a
// radius of 20 m or less, and there must be at least 8 corners.
const TrackCase kTracks[] = {
    {"track0_harbour_loop", "harbour_loop", false, 0, 0, 1, 0, 80, 4},        // fast and flat
    {"track1_quarry_hills", "quarry_hills", true, 0, 20, 60, 0, 20, 8},       // hilly, with a hairpin
    {"track2_pinewood_park", "pinewood_park", true, 0, 3, 30, 0, 35, 9},      // technical, on terrain
    {"track3_speedbowl_oval", "speedbowl_oval", false, 0, 0, 1, 15, 250, 2},  // banked oval
    {"track4_twin_loop", "twin_loop", false, 1, 6, 15, 0, 80, 6},             // figure of eight over a bridge
};

// What one load leaves behind: the parsed file, the road built from it and the validator's
// findings on that road.
struct Built {
    TrackDefinition definition;
    TrackLayout layout;
    TrackValidator::Report report;
};

// Building a track with its terrain takes a moment; each is built once for the whole program.
const Built& Track(const TrackCase& c) {
    // Entries of a std::map stay in place when others are added, so a reference handed out for one
    // track remains good while the next is built.
    static std::map<std::string, Built> built;
    auto found = built.find(c.file);
    if (found != built.end()) return found->second;
    Built entry;
    auto loaded = TrackDefinition::Load(std::string(PITLANE_SOURCE_ASSETS) + "/tracks/" + c.file + ".track.json");
    // A failed load is recorded without stopping, as ASSERT works only in functions that return
    // void. LoadsAndValidatesClean loads the file again and does stop on the error.
    EXPECT_TRUE(loaded.ok) << loaded.error;
    entry.definition = loaded.definition;
    entry.layout = TrackBuilder::Build(entry.definition);
    entry.report = TrackValidator::Validate(entry.layout);
    return built.emplace(c.file, std::move(entry)).first->second;
}

// Height is dropped, so a point on a bridge and the point right below it are 0 apart.
float PlanDistance(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, 0, a.z - b.z).magnitude(); }

// How far a box across the road at `distance` sits off the road's centre, in the road's own plane (boxes stand
// on the banked surface, so seen from above a banked box leans off the centre line).
float OffCentre(const TrackSpline& line, const Vector3& center, float distance) {
    // The offset is split into its parts across and along the road, and their sizes are added. The
    // part along the road's up direction is left out, so a tall box standing on the road still
    // counts as centred.
    Vector3 offset = center - line.PointAt(distance);
    return std::abs(Vector3::Dot(offset, line.NormalAt(distance))) +
           std::abs(Vector3::Dot(offset, line.TangentAt(distance)));
}

class TrackAssets : public ::testing::TestWithParam<TrackCase> {
protected:
    const TrackCase& param() const { return GetParam(); }
    const Built& track() const { return Track(GetParam()); }
    // Makes a new spline at each call, so the tests take one and keep it for their loops.
    TrackSpline spline() const { return TrackSpline(track().definition.points); }
};

TEST_P(TrackAssets, LoadsAndValidatesClean) {
    auto loaded = TrackDefinition::Load(std::string(PITLANE_SOURCE_ASSETS) + "/tracks/" + param().file + ".track.json");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.definition.name, param().name);
    EXPECT_EQ(track().layout.name, param().name);
    // The problems are joined into one text so that a failure shows them together.
    std::string problems;
    for (const std::string& p : track().report.problems) problems += p + "\n";
    EXPECT_TRUE(track().report.ok()) << problems;
    for (const auto& point : loaded.definition.points) {
        EXPECT_GE(point.width, 10);
        EXPECT_LE(point.width, 14);
    }
}

TEST_P(TrackAssets, LapIsOneAndAHalfToFourKilometresAndClosesSmoothly) {
    TrackSpline line = spline();
    EXPECT_GE(line.Length(), 1500);
    EXPECT_LE(line.Length(), 4000);
    EXPECT_NEAR(track().layout.length, line.Length(), 1e-3f);
    // Points 5 cm before and 5 cm after the line lie 10 cm apart along the road, so a limit of 15
    // cm leaves little room for a break. Direction and banking are compared at the same two
    // points.
    const float end = line.Length() - 0.05f;
    EXPECT_LT(Vector3::Distance(line.PointAt(end), line.PointAt(0.05f)), 0.15f);
    EXPECT_LT(Vector3::Angle(line.TangentAt(end), line.TangentAt(0.05f)), 0.5f);
    EXPECT_LT(std::abs(line.BankAt(end) - line.BankAt(0.05f)), 0.1f);
}

TEST_P(TrackAssets, HasItsOwnCharacter) {
    TrackSpline line = spline();
    // The heights start far outside the range of a track, so the first sample sets both of them.
    float low = 1e9f, high = -1e9f, bank = 0, steepest = 0;
    for (float d = 0; d < line.Length(); d += 1) {
        low = std::min(low, line.PointAt(d).y);
        high = std::max(high, line.PointAt(d).y);
        bank = std::max(bank, std::abs(line.BankAt(d)));
        steepest = std::max(steepest, std::abs(line.GradeAt(d)));
    }
    EXPECT_GE(high - low, param().minRise);
    EXPECT_LE(high - low, param().maxRise);
    EXPECT_GE(bank, param().minBank);
    EXPECT_LE(steepest, 0.08f);  // gentle enough for every car, bridge ramps included
    const auto& corners = track().layout.corners;
    EXPECT_GE(static_cast<int>(corners.size()), param().minCorners);
    float sharpest = 0;
    for (const auto& corner : corners) sharpest = std::max(sharpest, std::abs(corner.curvature));
    // Keeps a lap without corners from dividing by zero below. Curvature is one over the radius:
    // 0.05 is a 20 m corner, just tight enough for quarry_hills.
    ASSERT_GT(sharpest, 0);
    EXPECT_LE(1 / sharpest, param().maxSharpest);
    EXPECT_EQ(track().layout.terrain.has_value(), param().terrain);
}

TEST_P(TrackAssets, RouteNodesAreTenToTwentyFiveMetresApartInDrivingOrder) {
    const auto& route = track().layout.route;
    TrackSpline line = spline();
    ASSERT_GE(route.size(), 60u);
    EXPECT_EQ(route.front().distance, 0);
    for (size_t i = 0; i < route.size(); ++i) {
        const auto& node = route[i];
        // The last node is paired with the first, so the gap across the line is measured too.
        const auto& next = route[(i + 1) % route.size()];
        float gap = Vector3::Distance(node.position, next.position);
        EXPECT_GE(gap, 10) << "node " << i;
        EXPECT_LE(gap, 25) << "node " << i;
        // At the last node the lap distance falls back to 0, so the order is checked only up to
        // there.
        if (i + 1 < route.size()) {
            EXPECT_GT(next.distance, node.distance) << "node " << i;
        }
        // Even round a hairpin the next node is well within a quarter turn.
        EXPECT_GT(Vector3::Dot(node.forward, (next.position - node.position).normalized()), 0.9f) << "node " << i;
        // Nearest has to give back the distance the node was made from, also on a lap that passes
        // over itself.
        EXPECT_NEAR(line.Nearest(node.position), node.distance, 0.01f) << "node " << i;
    }
}

// A field of up to 20 starts within the last 150 m; the largest field stands further back on the road.
TEST_P(TrackAssets, GridHasRoomForTheLargestFieldOnTheRoadFacingForward) {
    const auto& grid = track().layout.grid;
    TrackSpline line = spline();
    ASSERT_EQ(grid.size(), static_cast<size_t>(TrackRoad::kGridSlots));
    for (size_t i = 0; i < grid.size(); ++i) {
        const Vector3& p = grid[i].pose.position;
        float d = line.Nearest(p);
        if (i < 20) {
            EXPECT_GT(d, line.Length() - 150) << "slot " << i + 1;
        }
        // A slot that had slipped past the line would have a small lap distance and fail here.
        EXPECT_GT(d, line.Length() / 2) << "slot " << i + 1;
        float lateral = Vector3::Dot(p - line.PointAt(d), line.NormalAt(d));
        // One metre is kept between the middle of the slot and the edge: on a 12 m road it may
        // stand at most 5 m from the centre line.
        EXPECT_LE(std::abs(lateral) + 1.0f, line.WidthAt(d) * 0.5f) << "slot " << i + 1;
        // Height is taken along the road's own up direction, so the half metre holds on banked
        // road as well.
        EXPECT_LT(std::abs(Vector3::Dot(p - line.PointAt(d), line.UpAt(d)) - 0.5f), 0.05f) << "slot " << i + 1;
        EXPECT_GT(Vector3::Dot(grid[i].pose.rotation * Vector3::forward, line.TangentAt(d)), 0.99f) << "slot " << i + 1;
        // Looks at each pair once, side by side as well as one behind the other; the distance is
        // between slot centres.
        for (size_t j = 0; j < i; ++j) {
            EXPECT_GE(Vector3::Distance(p, grid[j].pose.position), 4.6f) << "slots " << j + 1 << " and " << i + 1;
        }
    }
}

TEST_P(TrackAssets, BrakeZonesGuardTheSharpestCornersWithFallingTargets) {
    const auto& layout = track().layout;
    TrackSpline line = spline();
    ASSERT_FALSE(layout.brakeZones.empty());
    // The tightest corners (below 40 m/s) each have a zone ending at their apex.
    for (const auto& corner : layout.corners) {
        if (corner.targetSpeed >= 40) continue;
        bool guarded = false;
        for (const auto& zone : layout.brakeZones) {
            // A zone can begin before the line and end after it, so its end is brought back into
            // the lap. The miss is then taken the short way round: on a 2000 m lap, an end at
            // 1999.5 and an apex at 0.5 are 1999 m apart one way but 1 m the other.
            float end = line.Wrap(zone.startDistance + zone.length);
            float miss = std::abs(end - corner.apexDistance);
            guarded = guarded || std::min(miss, line.Length() - miss) < 2;
        }
        EXPECT_TRUE(guarded) << "corner at " << corner.apexDistance;
    }
    for (const auto& zone : layout.brakeZones) {
        EXPECT_GE(zone.targetSpeed, TrackSpeedPlan::kMinTargetSpeed);
        EXPECT_LE(zone.targetSpeed, TrackSpeedPlan::kMaxTargetSpeed);
        EXPECT_LT(zone.targetSpeed, zone.approachSpeed);
        // A car can hold the target round the bend, and has room to get down to it before the apex.
        EXPECT_LE(zone.targetSpeed, std::sqrt(TrackSpeedPlan::kGravity / std::abs(zone.curvature)) + 0.5f);
        // Slowing from v to u at a steady rate a takes (v * v - u * u) / (2 * a): from 60 to 20
        // m/s at a rate of 8 that would be 3200 / 16 = 200 m. One metre of slack is allowed.
        EXPECT_GE(zone.length + 1, (zone.approachSpeed * zone.approachSpeed - zone.targetSpeed * zone.targetSpeed) /
                                       (2 * TrackSpeedPlan::kBraking));
        EXPECT_LE(zone.brakingLength, zone.length);
        for (const auto& other : layout.brakeZones) {
            // A sharper bend may not have a higher target than a gentler one. Bends of equal
            // curvature are not compared.
            if (std::abs(other.curvature) > std::abs(zone.curvature)) {
                EXPECT_LE(other.targetSpeed, zone.targetSpeed);
            }
        }
        for (const auto& box : zone.boxes) {
            float d = line.Nearest(box.center);
            EXPECT_LT(PlanDistance(box.center, line.PointAt(d)), 1.5f);
            EXPECT_GE(box.size.x, line.WidthAt(d));
        }
    }
}

TEST_P(TrackAssets, CheckpointsSpeedTrapsAndNitroSitAcrossTheRoad) {
    const auto& layout = track().layout;
    TrackSpline line = spline();
    int timed = 0, traps = 0;
    for (const auto& checkpoint : layout.checkpoints) {
        (checkpoint.kind == TrackLayout::CheckpointKind::TimeCheckpoint ? timed : traps)++;
        EXPECT_LT(OffCentre(line, checkpoint.box.center, checkpoint.distance), 0.01f);
        // The box has to reach over the kerbs on both sides, so that a car running wide still
        // passes through it.
        EXPECT_GE(checkpoint.box.size.x, line.WidthAt(checkpoint.distance) + 2 * TrackLayout::kKerbWidth);
        if (checkpoint.kind == TrackLayout::CheckpointKind::Speedtrap) {
            EXPECT_LT(std::abs(line.CurvatureAt(checkpoint.distance)), TrackSpeedPlan::kStraightCurvature);
        }
    }
    EXPECT_GE(timed, 3);
    EXPECT_LE(timed, 5);
    EXPECT_GE(traps, 1);
    EXPECT_LE(traps, 2);
    ASSERT_FALSE(layout.nitroTriggers.empty());
    for (const auto& nitro : layout.nitroTriggers) {
        EXPECT_GE(nitro.straightLength, 150);
        EXPECT_LT(OffCentre(line, nitro.box.center, nitro.distance), 0.01f);
    }
    EXPECT_LT(OffCentre(line, layout.finishLine.center, 0), 0.01f);
}

TEST_P(TrackAssets, CrossesItselfOnlyWhereABridgeLeavesHeadroom) {
    const auto& report = track().report;
    // Stops on a wrong count, because the first crossing is read below without another check.
    ASSERT_EQ(static_cast<int>(report.crossings.size()), param().crossings);
    if (param().crossings == 0) return;
    TrackSpline line = spline();
    const auto& crossing = report.crossings[0];
    EXPECT_GE(crossing.clearance, 6);
    // Where the two centre lines cross seen from above, one passes at least 6 m over the other.
    const auto& samples = track().layout.centreLine;
    float best = 1e9f;
    float gap = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        for (size_t j = i + 1; j < samples.size(); ++j) {
            float apart = std::abs(samples[i].distance - samples[j].distance);
            // Samples less than 100 m apart along the lap, the short way round, are neighbours on
            // one stretch. Without this they would win the search for the closest pair.
            if (std::min(apart, line.Length() - apart) < 100) continue;
            float plan = PlanDistance(samples[i].position, samples[j].position);
            if (plan < best) {
                best = plan;
                gap = std::abs(samples[i].position.y - samples[j].position.y);
            }
        }
    }
    // Samples need not fall exactly on the crossing, so the closest pair may be a little apart
    // seen from above.
    EXPECT_LT(best, 3);
    EXPECT_GE(gap, 6);
    EXPECT_LT(PlanDistance(crossing.point, line.PointAt(crossing.distanceA)), 0.01f);
    // Distance A belongs to the lower pass and distance B to the upper one.
    EXPECT_GE(line.PointAt(crossing.distanceB).y - line.PointAt(crossing.distanceA).y, 6);
}

// A class of its own lets these tests be given just the tracks with terrain. The tests written for
// TrackAssets are not run again for it.
class TerrainTrackAssets : public TrackAssets {};

TEST_P(TerrainTrackAssets, TerrainStaysUnderTheRoadWithWeightsSummingToOne) {
    const auto& layout = track().layout;
    ASSERT_TRUE(layout.terrain.has_value());
    const auto& terrain = *layout.terrain;
    for (const auto& s : layout.centreLine) {
        // Reaches from the centre over kerb and verge. The small addition in the loop keeps the
        // far edge in when the float steps end just beyond it.
        float edge = s.width * 0.5f + TrackLayout::kKerbWidth + layout.vergeWidth;
        for (float lateral = -edge; lateral <= edge + 1e-3f; lateral += 1) {
            Vector3 p = s.position + s.right * lateral;
            ASSERT_LE(terrain.HeightAt(p.x, p.z), p.y) << s.distance << " m, " << lateral << " m across";
        }
    }
    const size_t layers = terrain.layers.size();
    ASSERT_EQ(layers, 3u);
    // Weights are stored cell by cell, one for each layer: with three layers, cell 5 starts at
    // index 15.
    for (size_t cell = 0; cell < terrain.alphas.size(); cell += layers) {
        float sum = 0;
        for (size_t l = 0; l < layers; ++l) sum += terrain.alphas[cell + l];
        ASSERT_NEAR(sum, 1, 1e-5f) << "cell " << cell / layers;
    }
}

TEST_P(TrackAssets, BuildsTheSameTwice) {
    TrackLayout again = TrackBuilder::Build(track().definition);
    EXPECT_TRUE(again == track().layout);
    if (again.terrain) {
        EXPECT_EQ(again.terrain->heights, track().layout.terrain->heights);
    }
    EXPECT_EQ(again.scenery.size(), track().layout.scenery.size());
}

// This becomes part of the test's name, so track names must differ and hold only letters, digits
// and underscores.
std::string CaseName(const ::testing::TestParamInfo<TrackCase>& info) { return info.param.name; }

std::vector<TrackCase> TracksOnTerrain() {
    std::vector<TrackCase> cases;
    for (const TrackCase& c : kTracks) {
        if (c.terrain) cases.push_back(c);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Tracks, TrackAssets, ::testing::ValuesIn(kTracks), CaseName);
INSTANTIATE_TEST_SUITE_P(Tracks, TerrainTrackAssets, ::testing::ValuesIn(TracksOnTerrain()), CaseName);

}  // namespace
