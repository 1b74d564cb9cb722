/*
 * Checks the road builder and its validator on tracks drawn by formula, so that lengths, radii and
 * heights can be worked out by hand. Two shapes carry the work: a stadium of two straights and two
 * half circles, and a figure of eight with a bridge. Control points go through Build into a
 * layout, which is measured against a spline of the same points or handed to Validate. The
 * validator cases spoil a good layout in one way and look for a fragment of the reported problem,
 * so the wording of the messages counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "content/TrackBuilder.h"
#include "content/TrackRoad.h"
#include "content/TrackSpeedPlan.h"
#include "content/TrackSpline.h"
#include "content/TrackValidator.h"

namespace {

using Ground = TrackDefinition::Ground;
using ControlPoint = TrackDefinition::ControlPoint;

// Sets only the position and leaves width, bank and verge at their defaults. The tests below that
// expect a road 12 m wide depend on that default.
ControlPoint At(float x, float y, float z) {
    ControlPoint point;
    point.position = Vector3(x, y, z);
    return point;
}

// Two straights joined by half circles, driven clockwise seen from above, starting halfway up the west
// straight heading north (+z).
TrackDefinition Stadium(float straight = 600, float radius = 60) {
    TrackDefinition track;
    track.name = "stadium";
    // Each piece leaves out its own end point, because the next piece starts there and a doubled
    // point would make a segment of no length. A run of 300 m gives 12 points, at 0, 25 and so on
    // up to 275.
    auto straightPiece = [&](float x, float z0, float z1) {
        int steps = static_cast<int>(std::abs(z1 - z0) / 25);
        for (int i = 0; i < steps; ++i) track.points.push_back(At(x, 0, z0 + (z1 - z0) * i / steps));
    };
    // Angles run from +x towards +z in steps of 10 degrees. From 180 to 0 the arc starts at x = 0,
    // goes round the north and ends on the east side; from 0 to -180 it comes back round the
    // south.
    auto halfCircle = [&](float cz, float from, float to) {
        for (int i = 0; i < 18; ++i) {
            float a = (from + (to - from) * i / 18) * Mathf::Deg2Rad;
            track.points.push_back(At(radius + radius * std::cos(a), 0, cz + radius * std::sin(a)));
        }
    };
    // With the default sizes the pieces give 12, 18, 24, 18 and 12 points, 84 together, and a lap
    // of about 1200 + 377 = 1577 m. Tests that pick points by index rely on this order. The last
    // point lies 25 m before the origin, and the closed spline joins it to the first.
    straightPiece(0, 0, straight / 2);
    halfCircle(straight / 2, 180, 0);
    straightPiece(2 * radius, straight / 2, -straight / 2);
    halfCircle(-straight / 2, 0, -180);
    straightPiece(0, -straight / 2, 0);
    return track;
}

// A lemniscate crossing itself at the origin at right angles; the second pass over the crossing is lifted
// `bridge` metres by a gentle swell over the whole lap.
TrackDefinition FigureEight(float bridge) {
    TrackDefinition track;
    track.name = "eight";
    for (int i = 0; i < 96; ++i) {
        // The road passes the origin at t = pi/2 and again at t = 3 pi/2. The swell is at its full
        // height at the first of these and at 0 at the second, so a bridge of 8 puts the two
        // levels at 8 and 0.
        float t = 2 * Mathf::PI * i / 96;
        float y = bridge * (1 - std::cos(t - 1.5f * Mathf::PI)) * 0.5f;
        track.points.push_back(At(330 * std::cos(t), y, 330 * std::sin(t) * std::cos(t)));
    }
    return track;
}

// Height is dropped, so points on different levels can be compared as if on a map.
float PlanDistance(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, 0, a.z - b.z).magnitude(); }

// Looks for a part of the text, so a test can leave out the track name and the measured figures
// that surround it.
bool HasProblem(const TrackValidator::Report& report, const std::string& fragment) {
    for (const std::string& problem : report.problems) {
        if (problem.find(fragment) != std::string::npos) return true;
    }
    return false;
}

std::string Problems(const TrackValidator::Report& report) {
    std::string all;
    for (const std::string& problem : report.problems) all += problem + "\n";
    return all;
}

const TrackLayout& StadiumLayout() {
    // Built at the first call and shared from then on. It is const, so a test that wants to change
    // it has to take a copy.
    static const TrackLayout layout = TrackBuilder::Build(Stadium());
    return layout;
}

// A failed ASSERT leaves only this function, so the calling test goes on to its next mesh. The
// order of the checks matters: sizes and indices are proved before vertices and normals are read
// through them.
void ExpectWellFormed(const TrackLayout::MeshData& mesh, const std::string& what) {
    ASSERT_FALSE(mesh.vertices.empty()) << what;
    ASSERT_EQ(mesh.normals.size(), mesh.vertices.size()) << what;
    ASSERT_EQ(mesh.uvs.size(), mesh.vertices.size()) << what;
    ASSERT_TRUE(mesh.colors.empty() || mesh.colors.size() == mesh.vertices.size()) << what;
    ASSERT_EQ(mesh.triangles.size() % 3, 0u) << what;
    for (size_t t = 0; t < mesh.triangles.size(); t += 3) {
        int a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
        ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0) << what;
        ASSERT_TRUE(a < static_cast<int>(mesh.vertices.size()) && b < static_cast<int>(mesh.vertices.size()) &&
                    c < static_cast<int>(mesh.vertices.size()))
            << what;
        // Clockwise seen from the side the normals face.
        Vector3 face = Vector3::Cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[c] - mesh.vertices[a]);
        // The length of the cross product is twice the triangle's area. Slivers are turned away
        // here, before the next check normalises a vector of almost no length.
        ASSERT_GT(face.magnitude(), 1e-4f) << what << ": a degenerate triangle at " << t / 3;
        // A value of 0.95 allows about 18 degrees between the face and the normal, which is taken
        // from the triangle's first corner. A triangle wound the other way round would give a
        // negative value.
        ASSERT_GT(Vector3::Dot(face.normalized(), mesh.normals[a]), 0.95f) << what << ": triangle " << t / 3;
    }
    for (const Vector3& normal : mesh.normals) {
        ASSERT_NEAR(normal.magnitude(), 1, 1e-4f) << what;
    }
}

TEST(TrackBuilder, ChunksCoverTheLapInCullableStretches) {
    const TrackLayout& layout = StadiumLayout();
    TrackSpline spline(Stadium().points);
    EXPECT_NEAR(layout.length, spline.Length(), 1e-3f);
    ASSERT_FALSE(layout.chunks.empty());
    EXPECT_EQ(layout.chunks.front().startDistance, 0);
    EXPECT_NEAR(layout.chunks.back().endDistance, layout.length, 1e-3f);
    for (size_t c = 0; c < layout.chunks.size(); ++c) {
        const auto& chunk = layout.chunks[c];
        float span = chunk.endDistance - chunk.startDistance;
        EXPECT_GE(span, 100) << c;
        EXPECT_LE(span, 200) << c;
        if (c > 0) {
            // Compared exactly and not nearly, because even a tiny difference would be a crack or
            // an overlap in the road.
            EXPECT_EQ(chunk.startDistance, layout.chunks[c - 1].endDistance);
        }
        // A vertex outside the bounds could still be in view when the chunk is culled by them.
        for (const Vector3& v : chunk.road.vertices) {
            EXPECT_TRUE(v.x >= chunk.boundsMin.x && v.y >= chunk.boundsMin.y && v.z >= chunk.boundsMin.z &&
                        v.x <= chunk.boundsMax.x && v.y <= chunk.boundsMax.y && v.z <= chunk.boundsMax.z);
        }
    }
}

TEST(TrackBuilder, MeshesAreWoundOutwardAndMeasuredInMetres) {
    const TrackLayout& layout = StadiumLayout();
    TrackSpline spline(Stadium().points);
    for (size_t c = 0; c < layout.chunks.size(); ++c) {
        const auto& chunk = layout.chunks[c];
        std::string where = "chunk " + std::to_string(c);
        ExpectWellFormed(chunk.road, where + " road");
        ExpectWellFormed(chunk.kerbs, where + " kerbs");
        ASSERT_FALSE(chunk.verges.empty());
        for (const auto& strip : chunk.verges) ExpectWellFormed(strip.mesh, where + " verge");
        for (size_t i = 0; i < chunk.road.vertices.size(); ++i) {
            const Vector2& uv = chunk.road.uvs[i];
            // u runs across the asphalt from its left edge, v along the lap: both metres.
            EXPECT_TRUE(uv.x == 0 || std::abs(uv.x - 12) < 1e-3f) << uv.x;
            EXPECT_GE(uv.y, chunk.startDistance - 1e-3f);
            EXPECT_LE(uv.y, chunk.endDistance + 1e-3f);
            // The closing row carries v equal to the lap length but lies where the lap began, so
            // it is measured at distance 0.
            float along = uv.y >= layout.length - 1e-3f ? 0 : uv.y;
            float lateral = Vector3::Dot(chunk.road.vertices[i] - spline.PointAt(along), spline.NormalAt(along));
            // Each vertex lies on one of the two edges, half of the 12 m width from the centre
            // line.
            EXPECT_NEAR(std::abs(lateral), 6, 0.01f);
        }
    }
}

TEST(TrackBuilder, KerbsAlternateRedAndWhiteStripes) {
    const TrackLayout& layout = StadiumLayout();
    const Color red{0.78f, 0.08f, 0.07f, 1}, white{0.95f, 0.95f, 0.95f, 1};
    int stripes = 0;
    for (const auto& chunk : layout.chunks) {
        const auto& kerbs = chunk.kerbs;
        ASSERT_EQ(kerbs.colors.size(), kerbs.vertices.size());
        // Runs of one colour: a stripe on both edges, then the next stripe in the other colour.
        size_t runStart = 0;
        // Runs one step past the end so that the last stripe is closed as well. The size is tested
        // first, which keeps the colours from being read there.
        for (size_t i = 1; i <= kerbs.colors.size(); ++i) {
            if (i < kerbs.colors.size() && kerbs.colors[i] == kerbs.colors[runStart]) continue;
            ASSERT_TRUE(kerbs.colors[runStart] == red || kerbs.colors[runStart] == white);
            float from = kerbs.uvs[runStart].y, to = kerbs.uvs[i - 1].y;
            EXPECT_NEAR(to - from, 3, 0.1f) << "stripe at " << from;
            ++stripes;
            runStart = i;
        }
        // Vertices come in pairs across the kerb, so even ones have u = 0 and odd ones have the
        // kerb's width.
        for (size_t i = 0; i < kerbs.uvs.size(); ++i) {
            EXPECT_NEAR(kerbs.uvs[i].x, i % 2 == 0 ? 0 : TrackLayout::kKerbWidth, 1e-4f);
        }
    }
    // A stripe on one edge and its partner on the other form a single run, so a lap of 1577 m
    // gives about 526 stripes and not twice as many.
    EXPECT_NEAR(stripes, layout.length / 3, 1);
}

TEST(TrackBuilder, VergesFollowTheKindOfEachStretch) {
    TrackDefinition track = Stadium();
    // Sand on the north bend: control points 12 to 29 (the half circle after 12 straight points).
    for (int i = 12; i < 30; ++i) track.points[i].verge = Ground::Sand;
    // Points with a kind of their own keep it, and the rest of the lap takes this one.
    track.verge = Ground::Dirt;
    TrackLayout layout = TrackBuilder::Build(track);
    TrackSpline spline(track.points);
    // Point 12 is where the bend begins, about 300 m into the lap, and point 30 is where the next
    // straight begins, half a circle or about 188 m later.
    float sandFrom = spline.ControlPointDistance(12), sandTo = spline.ControlPointDistance(30);
    float sandLength = 0, dirtLength = 0;
    for (const auto& chunk : layout.chunks) {
        for (const auto& strip : chunk.verges) {
            EXPECT_TRUE(strip.kind == Ground::Sand || strip.kind == Ground::Dirt);
            for (size_t i = 0; i < strip.mesh.uvs.size(); ++i) {
                float v = strip.mesh.uvs[i].y;
                // Rows need not fall exactly on the change of ground, so within 3.5 m of it either
                // kind is accepted.
                bool inside = v > sandFrom + 3.5f && v < sandTo - 3.5f;
                bool outside = v < sandFrom - 3.5f || v > sandTo + 3.5f;
                if (strip.kind == Ground::Sand) {
                    EXPECT_FALSE(outside) << v;
                }
                if (strip.kind == Ground::Dirt) {
                    EXPECT_FALSE(inside) << v;
                }
                EXPECT_NEAR(strip.mesh.uvs[i].x, i % 2 == 0 ? 0 : layout.vergeWidth, 1e-4f);
            }
            // Two edges, each a strip of rows: count the metres covered by each kind.
            float covered = (strip.mesh.uvs.back().y - strip.mesh.uvs.front().y);
            (strip.kind == Ground::Sand ? sandLength : dirtLength) += std::max(0.0f, covered);
        }
    }
    EXPECT_NEAR(sandLength, sandTo - sandFrom, 4);
    EXPECT_NEAR(sandLength + dirtLength, layout.length, 8);
}

TEST(TrackBuilder, WallsStandOutsideTheVergesAllRound) {
    const TrackLayout& layout = StadiumLayout();
    TrackSpline spline(Stadium().points);
    // From the centre line to the middle of a wall: half the 12 m road, the kerb, the verge and
    // half the wall's own thickness. The 0.6 m allowed below leaves room for straight boxes set
    // along a curve.
    float expected = 6 + TrackLayout::kKerbWidth + layout.vergeWidth + TrackLayout::kWallThickness * 0.5f;
    float left = 0, right = 0;
    for (const auto& chunk : layout.chunks) {
        for (const auto& wall : chunk.walls) {
            float d = spline.Nearest(wall.center);
            float lateral = Vector3::Dot(wall.center - spline.PointAt(d), spline.NormalAt(d));
            EXPECT_NEAR(std::abs(lateral), expected, 0.6f) << d;
            // Upright, along the road, footing below the surface.
            EXPECT_GT(Vector3::Dot(wall.rotation * Vector3::up, Vector3::up), 0.99f);
            EXPECT_GT(std::abs(Vector3::Dot(wall.rotation * Vector3::forward, spline.TangentAt(d))), 0.98f);
            EXPECT_LT(wall.center.y - wall.size.y * 0.5f, spline.PointAt(d).y);
            EXPECT_NEAR(wall.size.x, TrackLayout::kWallThickness, 1e-5f);
            (lateral < 0 ? left : right) += wall.size.z;
        }
    }
    // The outside wall of each bend is longer than the lap's centre line, the inside one shorter.
    EXPECT_GT(left, layout.length * 0.8f);
    EXPECT_GT(right, layout.length * 0.8f);
}

// With flat ground under the track, a road lifted by banking or a rise has its walls reach down to the
// ground, so nothing slides under a wall and drives about beneath the road; under a bridge it stays open.
TEST(TrackBuilder, WallsReachTheGroundWhereTheRoadStandsAboveItButNotUnderABridge) {
    TrackDefinition banked = Stadium();
    // Picks the bends by x, as the straights lie at 0 and 120. The points 10 degrees from either
    // end of a bend, at x = 0.9 and 119.1, are left out as well, so the bank is set on 15 points
    // in each bend, from 20 to 160 degrees round.
    for (ControlPoint& point : banked.points)
        if (point.position.x > 1 && point.position.x < 119) point.bank = 16;  // the half circles, clockwise
    TrackDefinition eight = FigureEight(8);
    for (const TrackDefinition* track : {&banked, &eight}) {
        const TrackLayout layout = TrackBuilder::Build(*track);
        int open = 0, reaching = 0;
        for (const auto& chunk : layout.chunks) {
            for (const auto& wall : chunk.walls) {
                // Walls are boxes given by centre and size, so the lower edge is half the height
                // below the centre. The upper edge, less the standard wall height, gives back the
                // level of the road's edge.
                const float bottom = wall.center.y - wall.size.y * 0.5f;
                // How high the road's edge runs above the ground along this piece.
                const float lift = wall.center.y + wall.size.y * 0.5f - TrackLayout::kWallHeight - layout.groundHeight;
                // Pieces between 4 and 4.5 m up belong to neither group, so the exact height at
                // which a wall stops reaching down is left open.
                if (lift > 4.5f) {
                    ++open;
                    EXPECT_GT(bottom, layout.groundHeight + 4) << track->name << " leaves room under a bridge";
                } else if (lift < 4) {
                    ++reaching;
                    EXPECT_LE(bottom, layout.groundHeight + 0.01f)
                        << track->name << " at " << wall.center.x << ", " << wall.center.z;
                }
            }
        }
        EXPECT_GT(reaching, 0) << track->name;
        // Only the figure of eight has a bridge, so the banked stadium is not asked for open
        // walls.
        if (track == &eight) {
            EXPECT_GT(open, 0) << "the bridge's walls";
        }
    }
    // The banking lowers the inside edge by metres; the ground lies under the lowest of it.
    EXPECT_LT(TrackBuilder::Build(banked).groundHeight, -2);
}

TEST(TrackBuilder, RouteNodesCloseUpInBends) {
    const TrackLayout& layout = StadiumLayout();
    TrackSpline spline(Stadium().points);
    const auto& route = layout.route;
    ASSERT_GT(route.size(), 10u);
    EXPECT_EQ(route.front().distance, 0);
    double bendGaps = 0, straightGaps = 0;
    int bends = 0, straights = 0;
    for (size_t i = 0; i < route.size(); ++i) {
        // The index wraps, so the gap from the last node back to the first is held to the same
        // limits.
        const auto& next = route[(i + 1) % route.size()];
        float gap = Vector3::Distance(route[i].position, next.position);
        EXPECT_GE(gap, TrackValidator::kMinNodeSpacing) << i;
        EXPECT_LE(gap, TrackValidator::kMaxNodeSpacing) << i;
        EXPECT_GT(Vector3::Dot(route[i].forward, (next.position - route[i].position).normalized()), 0.95f) << i;
        EXPECT_LT(Vector3::Distance(route[i].position, spline.PointAt(route[i].distance)), 1e-3f);
        // Curvature is one over the radius. Above 0.01 means tighter than 100 m, which the 60 m
        // bends are at 0.0167; below 1e-4 is as good as straight. Nodes between the two count
        // towards neither average.
        if (std::abs(spline.CurvatureAt(route[i].distance)) > 0.01f) {
            bendGaps += gap;
            ++bends;
        } else if (std::abs(spline.CurvatureAt(route[i].distance)) < 1e-4f) {
            straightGaps += gap;
            ++straights;
        }
    }
    // Both groups need at least one node, or the averages below would divide by zero.
    ASSERT_GT(bends, 0);
    ASSERT_GT(straights, 0);
    // The average gap in the bends must be under 60 % of that on the straights: with 20 m on the
    // straights it would have to be below 12 m.
    EXPECT_LT(bendGaps / bends, 0.6 * straightGaps / straights);
}

TEST(TrackBuilder, GridStandsTwoByTwoBehindTheLine) {
    const TrackLayout& layout = StadiumLayout();
    TrackSpline spline(Stadium().points);
    ASSERT_EQ(layout.grid.size(), static_cast<size_t>(TrackRoad::kGridSlots));
    // The 300 m before the line are straight: the 20 slots of the declared grid stand on it, the rest
    // follow the road into the bend behind.
    const size_t declared = static_cast<size_t>(Stadium().gridSlots);
    ASSERT_EQ(declared, 20u);
    // The last slot of this loop, i = 19, stands 6 + 5 * 19 = 101 m behind the line, well within
    // the straight. That is why direction and sideways position can be checked here against fixed
    // axes.
    for (size_t i = 0; i < declared; ++i) {
        const auto& slot = layout.grid[i];
        EXPECT_LT(slot.distance, 0);
        // The first bend is a right-hander: the pole and every other slot on the right, staggered.
        EXPECT_GT(slot.lateral * (i % 2 == 0 ? 1 : -1), 0) << i;
        if (i > 0) {
            EXPECT_NEAR(layout.grid[i - 1].distance - slot.distance, 5, 1e-4f);
        }
        Vector3 facing = slot.pose.rotation * Vector3::forward;
        EXPECT_GT(Vector3::Dot(facing, Vector3::forward), 0.999f);
        // The first straight runs along x = 0 towards +z, so the driver's right is +x and the
        // sideways offset can be read straight off as x.
        EXPECT_NEAR(slot.pose.position.x, slot.lateral, 1e-3f);
    }
    EXPECT_LT(layout.grid.front().pose.position.z, 0);
    for (size_t i = 0; i < layout.grid.size(); ++i) {
        // The spacing goes on unchanged past the declared slots, although the road may bend: the
        // distance is measured along the lap and not from car to car.
        EXPECT_NEAR(layout.grid[i].distance, -(6.0f + 5.0f * i), 1e-3f) << i;
        EXPECT_NEAR(layout.grid[i].pose.position.y, 0.5f, 1e-3f) << i;
    }
    // The time trial's run-up starts behind the declared grid.
    float runUp = spline.Nearest(layout.timeTrialStart.position);
    EXPECT_LT(runUp - layout.length, layout.grid[declared - 1].distance);
    EXPECT_GT(Vector3::Dot(layout.timeTrialStart.rotation * Vector3::forward, spline.TangentAt(runUp)), 0.99f);
}

TEST(TrackBuilder, FinishLineSpansTheRoadAtTheFirstPoint) {
    const TrackLayout& layout = StadiumLayout();
    const auto& line = layout.finishLine;
    // The first control point is the origin, so the box has to be centred there seen from above.
    // Its height is checked on its own, as the box stands on the road and not around it.
    EXPECT_LT(PlanDistance(line.center, Vector3::zero), 1e-3f);
    EXPECT_GT(line.center.y, 0);
    EXPECT_GE(line.size.x, 12 + 2 * TrackLayout::kKerbWidth);
    EXPECT_GT(line.size.y, 2);
    EXPECT_GT(line.size.z, 1.5f);  // a car at 70 m/s moves 1.4 m in a physics step
    EXPECT_GT(Vector3::Dot(line.rotation * Vector3::forward, Vector3::forward), 0.999f);
}

TEST(TrackBuilder, BrakeZonesGiveRoomToSlowForEachBend) {
    const TrackLayout& layout = StadiumLayout();
    TrackSpline spline(Stadium().points);
    ASSERT_EQ(layout.corners.size(), 2u);
    ASSERT_EQ(layout.brakeZones.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Zones and corners are expected in the same order here, so one index pairs each zone with
        // its bend.
        const auto& zone = layout.brakeZones[i];
        const auto& corner = layout.corners[i];
        // Starts on the straight and ends at the bend's apex.
        EXPECT_LT(std::abs(spline.CurvatureAt(zone.startDistance)), 1e-4f);
        // The end is wrapped into the lap before it is compared, because the apex is given as a
        // distance within the lap.
        EXPECT_NEAR(spline.Wrap(zone.startDistance + zone.length), corner.apexDistance, 1.5f);
        // What a 60 m radius allows.
        EXPECT_NEAR(zone.targetSpeed, std::sqrt(TrackSpeedPlan::kGravity * 60), 2.0f);
        EXPECT_NEAR(zone.curvature, corner.curvature, 1e-6f);
        // The difference of the squared speeds over twice the braking rate is the distance needed
        // to slow down. A zone shorter than that could not bring a car to the target by the apex.
        EXPECT_GE(zone.length, (zone.approachSpeed * zone.approachSpeed - zone.targetSpeed * zone.targetSpeed) /
                                   (2 * TrackSpeedPlan::kBraking));
        EXPECT_GT(zone.approachSpeed, 50);
        ASSERT_FALSE(zone.boxes.empty());
        for (const auto& box : zone.boxes) {
            float d = spline.Nearest(box.center);
            EXPECT_LT(PlanDistance(box.center, spline.PointAt(d)), 1.0f);
            EXPECT_GE(box.size.x, 12);
        }
    }
}

TEST(TrackBuilder, CornerSpeedFollowsGripAndStaysInBounds) {
    // The speed is the square root of gravity times radius: sqrt(9.81 * 100) is about 31.3 m/s.
    // The sign of the curvature only tells one side from the other, so both directions must give
    // the same speed.
    EXPECT_NEAR(TrackSpeedPlan::CornerSpeed(1.0f / 100), std::sqrt(9.81f * 100), 1e-3f);
    EXPECT_NEAR(TrackSpeedPlan::CornerSpeed(-1.0f / 100), std::sqrt(9.81f * 100), 1e-3f);
    // A 5 m radius gives 7 m/s and is lifted to the minimum, while 10 km gives about 313 m/s and
    // is cut to the maximum. No curvature at all means an endless radius, which has to give the
    // maximum as well and not a division by zero.
    EXPECT_EQ(TrackSpeedPlan::CornerSpeed(1.0f / 5), TrackSpeedPlan::kMinTargetSpeed);
    EXPECT_EQ(TrackSpeedPlan::CornerSpeed(1.0f / 10000), TrackSpeedPlan::kMaxTargetSpeed);
    EXPECT_EQ(TrackSpeedPlan::CornerSpeed(0), TrackSpeedPlan::kMaxTargetSpeed);
}

TEST(TrackBuilder, CheckpointsAndNitroSitAcrossTheRoadInOrder) {
    const TrackLayout& layout = StadiumLayout();
    TrackSpline spline(Stadium().points);
    int timed = 0, traps = 0;
    for (size_t i = 0; i < layout.checkpoints.size(); ++i) {
        const auto& checkpoint = layout.checkpoints[i];
        // The list has to be in driving order with no two checkpoints at the same distance.
        if (i > 0) {
            EXPECT_GT(checkpoint.distance, layout.checkpoints[i - 1].distance);
        }
        EXPECT_LT(PlanDistance(checkpoint.box.center, spline.PointAt(checkpoint.distance)), 1e-2f);
        EXPECT_GT(Vector3::Dot(checkpoint.box.rotation * Vector3::forward, spline.TangentAt(checkpoint.distance)),
                  0.999f);
        if (checkpoint.kind == TrackLayout::CheckpointKind::Speedtrap) {
            ++traps;
            // Where the car is fastest: at the end of a straight, before its brake zone.
            EXPECT_LT(std::abs(spline.CurvatureAt(checkpoint.distance)), 1e-4f);
        } else {
            ++timed;
            EXPECT_GT(checkpoint.timeToAdd, 5);
        }
    }
    // These exact counts belong to this lap of 1577 m with its two long straights; the validator's
    // own rule for timed checkpoints is 3 to 5.
    EXPECT_EQ(timed, 3);
    EXPECT_EQ(traps, 2);
    ASSERT_EQ(layout.nitroTriggers.size(), 2u);
    for (const auto& nitro : layout.nitroTriggers) {
        EXPECT_GE(nitro.straightLength, 150);
        // Looks along the straight in steps of 10 m. For 150 m that means 10 to 140; the trigger
        // itself and the far end are left out.
        for (float ahead = 10; ahead < nitro.straightLength; ahead += 10) {
            EXPECT_LT(std::abs(spline.CurvatureAt(nitro.distance + ahead)), TrackSpeedPlan::kStraightCurvature);
        }
        EXPECT_LT(PlanDistance(nitro.box.center, spline.PointAt(nitro.distance)), 1e-2f);
    }
}

TEST(TrackBuilder, SceneryIsSeededAndStaysOutsideTheWalls) {
    TrackDefinition track = Stadium();
    track.sceneryDensity = 3;
    TrackLayout layout = TrackBuilder::Build(track);
    ASSERT_GT(layout.scenery.size(), 30u);
    int posts = 0;
    for (const auto& spot : layout.scenery) {
        // Each spot is held against the whole lap and not just the nearest stretch, since an
        // object outside one straight could stand on the road somewhere else. The clear width
        // follows the road's width at each sample.
        for (const auto& sample : layout.centreLine) {
            ASSERT_GE(PlanDistance(spot.position, sample.position), layout.CorridorHalfWidth(sample.width))
                << sample.distance;
        }
        // Without terrain the ground is one flat level, and the objects stand exactly on it.
        EXPECT_EQ(spot.position.y, layout.groundHeight);
        posts += spot.kind == TrackLayout::SceneryKind::Post;
    }
    EXPECT_GT(posts, 0);

    // With flat ground only the scenery may depend on the seed. The road chunks have to come out
    // identical, so a new seed can move trees without changing the drive.
    track.seed = 2;
    TrackLayout reseeded = TrackBuilder::Build(track);
    EXPECT_FALSE(reseeded.scenery == layout.scenery);
    EXPECT_TRUE(reseeded.chunks == layout.chunks);
}

TEST(TrackBuilder, SameDefinitionBuildsTheSameLayout) {
    TrackDefinition track = Stadium();
    // Noise and scenery are generated from numbers that look random, so two builds agree only if
    // both start from the same state.
    track.terrain = TrackDefinition::Terrain{};
    track.terrain->resolution = 65;
    track.terrain->noiseAmplitude = 6;
    track.terrain->layers = {{Ground::Grass, 10}, {Ground::Dirt, 8}, {Ground::Sand, 6}};
    TrackLayout first = TrackBuilder::Build(track);
    TrackLayout second = TrackBuilder::Build(track);
    EXPECT_TRUE(first == second);
    ASSERT_TRUE(first.terrain && second.terrain);
    EXPECT_EQ(first.terrain->heights, second.terrain->heights);
    EXPECT_EQ(first.terrain->alphas, second.terrain->alphas);
}

// A hilly stadium on rough ground: the road cuts through and rides over the terrain's own shape.
TrackDefinition HillyOnTerrain() {
    TrackDefinition track = Stadium(500, 70);
    // Distances are measured on the flat track before the heights go in, so the sine runs through
    // exactly one wave and the lap closes at the height it began. A 12 m wave over about 1440 m is
    // steepest at 12 * 2 pi / 1440, or about 5 %, which stays under the validator's 10 %.
    TrackSpline flat(track.points);
    for (size_t i = 0; i < track.points.size(); ++i) {
        float d = flat.ControlPointDistance(static_cast<int>(i));
        track.points[i].position.y = 12 * std::sin(2 * Mathf::PI * d / flat.Length());
        track.points[i].bank = 4;
    }
    track.verge = Ground::Dirt;
    track.terrain = TrackDefinition::Terrain{};
    track.terrain->resolution = 129;
    track.terrain->noiseAmplitude = 15;
    track.terrain->noiseScale = 120;
    track.terrain->layers = {{Ground::Grass, 10}, {Ground::Dirt, 8}, {Ground::Sand, 6}};
    return track;
}

TEST(TrackBuilder, TerrainSinksUnderTheRoadAndBlendsIntoItsVerges) {
    TrackDefinition track = HillyOnTerrain();
    TrackLayout layout = TrackBuilder::Build(track);
    ASSERT_TRUE(layout.terrain.has_value());
    const auto& terrain = *layout.terrain;
    EXPECT_EQ(terrain.heights.size(), 129u * 129u);
    float edge = 6 + TrackLayout::kKerbWidth + layout.vergeWidth;
    // Count the places where the ground away from the road lies more than 2 m above or below it.
    int cut = 0, filled = 0;
    for (const auto& s : layout.centreLine) {
        // Crosses from verge to verge in steps of half a metre, so ground poking through between
        // the edges would be found too. The small addition keeps rounding from losing the last
        // step.
        for (float lateral = -edge; lateral <= edge + 1e-3f; lateral += 0.5f) {
            Vector3 p = s.position + s.right * lateral;
            ASSERT_TRUE(terrain.Contains(p.x, p.z));
            ASSERT_LE(terrain.HeightAt(p.x, p.z), p.y) << s.distance << " " << lateral;
        }
        // Just outside the wall the ground meets the verge's edge.
        for (float side : {-1.0f, 1.0f}) {
            Vector3 wall = s.position + s.right * (side * (edge + TrackLayout::kWallThickness));
            // The ground may lie between 0.65 m below the verge's edge and 0.15 m above it: a
            // quarter of a metre down, give or take 0.4.
            EXPECT_NEAR(terrain.HeightAt(wall.x, wall.z), wall.y - 0.25f, 0.4f) << s.distance;
        }
        // Away from the road, outside the stadium, the ground has its own hills, above and below the road.
        Vector3 far = s.position + Vector3(s.right.x, 0, s.right.z).normalized() * -(edge + 80);
        // The stadium is driven clockwise, so the negative side of `right` is the outside. The
        // terrain may end before 80 m out, and such places are passed over.
        if (terrain.Contains(far.x, far.z)) {
            cut += terrain.HeightAt(far.x, far.z) > s.position.y + 2;
            filled += terrain.HeightAt(far.x, far.z) < s.position.y - 2;
        }
    }
    // The two counts are added because the noise decides which of them is larger. Ground that
    // merely followed the road would leave both near 0.
    EXPECT_GT(cut + filled, 50);
    TrackValidator::Report report = TrackValidator::Validate(layout);
    EXPECT_TRUE(report.ok()) << Problems(report);
}

TEST(TrackBuilder, TerrainPassesUnderABridge) {
    // Near the crossing the ground is in reach of both levels; it must stay under the lower one.
    TrackDefinition track = FigureEight(8);
    track.terrain = TrackDefinition::Terrain{};
    track.terrain->resolution = 257;
    track.terrain->noiseAmplitude = 5;
    track.terrain->layers = {{Ground::Grass, 10}};
    TrackLayout layout = TrackBuilder::Build(track);
    TrackValidator::Report report = TrackValidator::Validate(layout);
    EXPECT_TRUE(report.ok()) << Problems(report);
    EXPECT_EQ(report.crossings.size(), 1u);
    // The lower pass crosses the origin at height 0 and the upper one at 8, so ground that
    // followed the upper level would bury the lower road.
    EXPECT_LT(layout.terrain->HeightAt(0, 0), 0);
}

TEST(TrackBuilder, TerrainWeightsSumToOneAndShowTheVerge) {
    TrackLayout layout = TrackBuilder::Build(HillyOnTerrain());
    const auto& terrain = *layout.terrain;
    ASSERT_EQ(terrain.layers.size(), 3u);
    // The grid is square, and each cell holds one weight per layer side by side, so the cells can
    // be walked in steps of 3.
    ASSERT_EQ(terrain.alphas.size(), static_cast<size_t>(terrain.alphaResolution * terrain.alphaResolution) * 3);
    for (size_t cell = 0; cell < terrain.alphas.size(); cell += 3) {
        float sum = terrain.alphas[cell] + terrain.alphas[cell + 1] + terrain.alphas[cell + 2];
        ASSERT_NEAR(sum, 1, 1e-5f) << cell / 3;
        for (int l = 0; l < 3; ++l) {
            ASSERT_GE(terrain.alphas[cell + l], 0);
        }
    }
    // Along the road with its dirt verges the dirt layer wins outright, so wheels that leave the asphalt
    // read dirt from the terrain too.
    for (size_t i = 0; i < layout.centreLine.size(); i += 25) {
        const Vector3& p = layout.centreLine[i].position;
        std::vector<float> weights = terrain.WeightsAt(p.x, p.z);
        ASSERT_EQ(weights.size(), 3u);
        // Index 1 is Dirt, the second entry in the layer list of HillyOnTerrain. The order of that
        // list decides what each weight means.
        EXPECT_GT(weights[1], 0.99f) << layout.centreLine[i].distance;
    }
}

TEST(TrackBuilder, TerrainLayersNotListedFoldIntoTheFirst) {
    TrackDefinition track = HillyOnTerrain();
    // Sand is no longer listed. A share meant for it has to go to a listed layer, or the weights
    // of that cell would sum to less than 1.
    track.terrain->layers = {{Ground::Grass, 10}, {Ground::Dirt, 8}};
    TrackLayout layout = TrackBuilder::Build(track);
    ASSERT_EQ(layout.terrain->layers.size(), 2u);
    for (size_t cell = 0; cell < layout.terrain->alphas.size(); cell += 2) {
        ASSERT_NEAR(layout.terrain->alphas[cell] + layout.terrain->alphas[cell + 1], 1, 1e-5f);
    }
}

TEST(TrackBuilder, TerrainSamplesBilinearlyAndClampsAtItsEdges) {
    TrackLayout::Terrain terrain;
    terrain.origin = Vector3(10, 0, 20);
    terrain.size = 10;
    terrain.resolution = 3;
    terrain.heights = {0, 1, 2, 3, 4, 5, 6, 7, 8};  // rows along z, 5 m apart
    terrain.alphaResolution = 2;
    terrain.layers = {{Ground::Grass, 1}, {Ground::Sand, 1}};
    terrain.alphas = {1, 0, 0.25f, 0.75f, 0.5f, 0.5f, 0, 1};
    EXPECT_FLOAT_EQ(terrain.HeightAt(10, 20), 0);
    // Column (15 - 10) / 5 = 1 and row (25 - 20) / 5 = 1 pick the middle value, which is 4.
    EXPECT_FLOAT_EQ(terrain.HeightAt(15, 25), 4);
    // Halfway between the first two columns of the first row: the mean of 0 and 1.
    EXPECT_FLOAT_EQ(terrain.HeightAt(12.5f, 20), 0.5f);
    // The middle of a square is the mean of its four corners: (4 + 5 + 7 + 8) / 4 = 6.
    EXPECT_FLOAT_EQ(terrain.HeightAt(17.5f, 27.5f), 6);
    // Off the terrain both ways: x is held at the first column and z at the last row, where the
    // value is 6.
    EXPECT_FLOAT_EQ(terrain.HeightAt(-100, 500), 6);
    // Weights belong to whole cells, here 5 m wide, and are not blended like heights. The point
    // (17, 21) is in the second cell of the first row, and (11, 29) is in the first cell of the
    // second row.
    EXPECT_EQ(terrain.WeightsAt(17, 21), (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(terrain.WeightsAt(11, 29), (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(terrain.WeightsAt(99, 99), (std::vector<float>{0, 1}));
    // The far corner itself still counts as inside; a tenth of a metre beyond it does not.
    EXPECT_TRUE(terrain.Contains(20, 30));
    EXPECT_FALSE(terrain.Contains(20.1f, 30));
}

TEST(TrackBuilder, CleanLayoutValidates) {
    TrackValidator::Report report = TrackValidator::Validate(StadiumLayout());
    EXPECT_TRUE(report.ok()) << Problems(report);
    EXPECT_TRUE(report.crossings.empty());
}

// One way to spoil a good layout: a label that names the test, the change to make, and a part of
// the message the validator must answer with.
struct Tampering {
    const char* what;
    std::function<void(TrackLayout&)> change;
    std::string problem;
};

// GoogleTest finds this function by its name and prints the label in place of the struct's raw
// bytes.
void PrintTo(const Tampering& tampering, std::ostream* os) { *os << tampering.what; }

class TrackBuilderValidate : public ::testing::TestWithParam<Tampering> {};

TEST_P(TrackBuilderValidate, ReportsWhatIsWrong) {
    // Works on a copy, because the shared layout has to stay as it is for the other tests.
    TrackLayout layout = StadiumLayout();
    GetParam().change(layout);
    TrackValidator::Report report = TrackValidator::Validate(layout);
    // Further problems may be reported beside the expected one, as a single change can break more
    // than one rule.
    EXPECT_TRUE(HasProblem(report, GetParam().problem)) << Problems(report);
    for (const std::string& problem : report.problems) {
        // A search backwards from position 0 can match only at the very start, so this checks that
        // each message begins with the track's name.
        EXPECT_EQ(problem.rfind("stadium: ", 0), 0u) << problem;
    }
}

// Messages number grid slots from 1 but route nodes from 0: moving grid[2] is reported as slot 3,
// while swapping route[4] and route[5] is reported as nodes 5 and 4. The labels become test names,
// so they must be letters, digits or underscores and must differ.
INSTANTIATE_TEST_SUITE_P(
    Track, TrackBuilderValidate,
    ::testing::Values(
        Tampering{"SparseRoute",
                  [](TrackLayout& l) {
                      std::vector<TrackLayout::RouteNode> every;
                      // Keeping one node in three makes the gaps about three times as long, which
                      // takes those on the straights past the largest spacing allowed.
                      for (size_t i = 0; i < l.route.size(); i += 3) every.push_back(l.route[i]);
                      l.route = every;
                  },
                  "apart"},
        Tampering{"RouteOutOfOrder", [](TrackLayout& l) { std::swap(l.route[4], l.route[5]); },
                  "route node 5 is not ahead of node 4"},
        Tampering{"SlotOffTheRoad", [](TrackLayout& l) { l.grid[2].pose.position.x += 6; },
                  "grid slot 3 is off the road"},
        Tampering{"SlotBackwards", [](TrackLayout& l) { l.grid[0].pose.rotation = Quaternion::Euler(0, 180, 0); },
                  "grid slot 1 does not face the driving direction"},
        Tampering{"SlotsOverlap", [](TrackLayout& l) { l.grid[3].pose = l.grid[1].pose; },
                  "grid slots 2 and 4 overlap"},
        Tampering{"ShortGrid", [](TrackLayout& l) { l.grid.resize(8); }, "the grid has 8 slots, fewer than 10"},
        Tampering{"NoTimeCheckpoints",
                  [](TrackLayout& l) {
                      std::erase_if(l.checkpoints, [](const auto& c) {
                          return c.kind == TrackLayout::CheckpointKind::TimeCheckpoint;
                      });
                  },
                  "0 time checkpoints, not 3 to 5"},
        Tampering{"TreeOnTheRoad",
                  [](TrackLayout& l) {
                      // One metre to the right of the centre line and 40 m up the first straight,
                      // so in the middle of the asphalt.
                      l.scenery.push_back({{}, Vector3(1, 0, 40), 0, 1});
                  },
                  "scenery inside the walls"},
        Tampering{"GroundThroughTheRoad",
                  [](TrackLayout& l) {
                      // A single square of ground, its four corners at 0.5 m while the stadium's
                      // road lies at 0. It reaches from -500 to 1500 in x and from -1000 to 1000
                      // in z, so the whole lap lies within it.
                      TrackLayout::Terrain terrain;
                      terrain.origin = Vector3(-500, 0, -1000);
                      terrain.size = 2000;
                      terrain.resolution = 2;
                      terrain.heights = {0.5f, 0.5f, 0.5f, 0.5f};
                      l.terrain = terrain;
                  },
                  "the terrain rises through the road"}),
    [](const ::testing::TestParamInfo<Tampering>& info) { return info.param.what; });

TEST(TrackBuilder, CrossingNeedsHeadroom) {
    struct Case {
        float bridge;
        bool designed;
    };
    // One shape at three heights: level with itself, 3 m apart, which is still too low, and 8 m
    // apart, which leaves room to drive under.
    for (Case c : {Case{0, false}, Case{3, false}, Case{8, true}}) {
        TrackLayout layout = TrackBuilder::Build(FigureEight(c.bridge));
        TrackValidator::Report report = TrackValidator::Validate(layout);
        if (!c.designed) {
            EXPECT_TRUE(HasProblem(report, "the road runs into itself")) << c.bridge << "\n" << Problems(report);
            // A crossing without headroom is reported as a problem and is not listed as a crossing
            // as well.
            EXPECT_TRUE(report.crossings.empty());
            continue;
        }
        EXPECT_TRUE(report.ok()) << Problems(report);
        ASSERT_EQ(report.crossings.size(), 1u);
        const auto& crossing = report.crossings[0];
        EXPECT_GE(crossing.clearance, TrackValidator::kMinClearance);
        EXPECT_LT(PlanDistance(crossing.point, Vector3::zero), 3);
        TrackSpline spline(FigureEight(c.bridge).points);
        // Distance A is the lower pass and B the upper one, whichever is driven first. On this
        // track the raised pass comes earlier in the lap, so A is the larger distance here.
        EXPECT_LT(spline.PointAt(crossing.distanceA).y + 6, spline.PointAt(crossing.distanceB).y);
    }
}

TEST(TrackBuilder, ValidateRejectsImpossibleShapes) {
    // A 24 m radius hairpin is fine for a 12 m road; at 7 m the inner verge folds over itself.
    TrackDefinition tight = Stadium(300, 7);
    EXPECT_TRUE(HasProblem(TrackValidator::Validate(TrackBuilder::Build(tight)), "too tight for the road's width"));
    TrackDefinition hairpin = Stadium(300, 24);
    // Rules out just this complaint; whether the hairpin breaks some other rule is not asked.
    EXPECT_FALSE(HasProblem(TrackValidator::Validate(TrackBuilder::Build(hairpin)), "too tight"));

    // 30 m up and down over a 977 m lap: 19 % at the steepest.
    TrackDefinition steep = Stadium(300, 60);
    TrackSpline flat(steep.points);
    for (size_t i = 0; i < steep.points.size(); ++i) {
        // The same recipe as in HillyOnTerrain with a taller wave: the steepest grade is 30 * 2 pi
        // / 977, about 0.19.
        float d = flat.ControlPointDistance(static_cast<int>(i));
        steep.points[i].position.y = 30 * std::sin(2 * Mathf::PI * d / flat.Length());
    }
    EXPECT_TRUE(HasProblem(TrackValidator::Validate(TrackBuilder::Build(steep)), "steeper than 10 %"));
}

TEST(TrackBuilder, ValidateRefusesAbsurdGeometry) {
    // One control point typed 65 km out on the back straight, sideways and then straight up; the road
    // built through it is otherwise smooth enough to pass every other check.
    struct Case {
        const char* name;
        Vector3 spike;
        const char* problem;
    };
    const Case cases[] = {
        {"sideways", Vector3(65000, 0, 0), "stadium: the road spans 65"},
        {"upwards", Vector3(0, 65000, 0), "stadium: the road climbs 65"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackDefinition track = Stadium(300, 60);
        // This stadium has 6 + 18 + 12 + 18 + 6 = 60 points, and number 30 is at (120, 0, 0),
        // halfway down the back straight. The spike moves that one point to x = 65120 or to y =
        // 65000 and leaves its neighbours where they were.
        track.points[track.points.size() / 2].position += c.spike;
        TrackValidator::Report report = TrackValidator::Validate(TrackBuilder::Build(track));
        EXPECT_TRUE(HasProblem(report, c.problem)) << Problems(report);
        // Exactly one problem is expected, so the misplaced point must not set off a string of
        // further complaints.
        EXPECT_EQ(report.problems.size(), 1u) << Problems(report);
    }
    // A big but real circuit, an 8.5 km lap, passes.
    TrackValidator::Report big = TrackValidator::Validate(TrackBuilder::Build(Stadium(3000, 400)));
    // Two straights of 3000 m and a full circle of 400 m radius make about 8513 m. Only the limit
    // on the span is checked for it.
    EXPECT_FALSE(HasProblem(big, "the road spans")) << Problems(big);
}

}  // namespace
