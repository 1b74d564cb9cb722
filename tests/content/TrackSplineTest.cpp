#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "content/TrackSpline.h"

namespace {

using ControlPoint = TrackDefinition::ControlPoint;

ControlPoint At(float x, float y, float z, float bank = 0, float width = 12) {
    ControlPoint point;
    point.position = Vector3(x, y, z);
    point.bank = bank;
    point.width = width;
    return point;
}

// The corners and edge midpoints of a 200 m square, driven clockwise seen from above (right-hand bends).
std::vector<ControlPoint> SquareIsh() {
    return {At(0, 0, 0),     At(0, 0, 100),   At(0, 0, 200), At(100, 0, 200),
            At(200, 0, 200), At(200, 0, 100), At(200, 0, 0), At(100, 0, 0)};
}

// Evenly spaced points on a circle, clockwise seen from above.
std::vector<ControlPoint> Circle(float radius, int count, float bank = 0) {
    std::vector<ControlPoint> points;
    for (int i = 0; i < count; ++i) {
        float a = 2 * Mathf::PI * i / count;
        points.push_back(At(-radius * std::cos(a), 0, radius * std::sin(a), bank));
    }
    return points;
}

TEST(TrackSpline, SquareIshLengthLiesBetweenItsPolygonAndItsBounds) {
    TrackSpline spline(SquareIsh());
    // A closed curve through the points in order is never shorter than the polygon through them.
    EXPECT_GE(spline.Length(), 800);
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (float d = 0; d < spline.Length(); d += 1) {
        Vector3 p = spline.PointAt(d);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    EXPECT_LE(spline.Length(), 2 * (maxX - minX) + 2 * (maxZ - minZ));
    // The bulge past the square's sides stays small: the curve does not loop or overshoot.
    EXPECT_GT(minX, -12);
    EXPECT_LT(maxX, 212);
}

TEST(TrackSpline, PassesThroughEveryControlPointInOrder) {
    std::vector<ControlPoint> points = SquareIsh();
    TrackSpline spline(points);
    ASSERT_EQ(spline.ControlPointCount(), 8);
    EXPECT_EQ(spline.ControlPointDistance(0), 0);
    for (int i = 0; i < spline.ControlPointCount(); ++i) {
        float d = spline.ControlPointDistance(i);
        if (i > 0) {
            EXPECT_GT(d, spline.ControlPointDistance(i - 1));
        }
        EXPECT_LT(Vector3::Distance(spline.PointAt(d), points[i].position), 0.01f) << "point " << i;
        EXPECT_EQ(spline.SegmentAt(d + 1), i);
    }
}

TEST(TrackSpline, DistancesWrapBothWays) {
    TrackSpline spline(SquareIsh());
    const float length = spline.Length();
    EXPECT_LT(Vector3::Distance(spline.PointAt(length), spline.PointAt(0)), 1e-3f);
    EXPECT_LT(Vector3::Distance(spline.PointAt(0), Vector3(0, 0, 0)), 1e-3f);
    for (float d : {-5.0f, -length + 3, 12.5f, length + 7, 3 * length - 1}) {
        float wrapped = d - length * std::floor(d / length);
        EXPECT_LT(Vector3::Distance(spline.PointAt(d), spline.PointAt(wrapped)), 0.01f) << d;
        EXPECT_NEAR(spline.Wrap(d), wrapped, 0.01f) << d;
    }
    EXPECT_GE(spline.Wrap(-1e-7f), 0);
    EXPECT_LT(spline.Wrap(-1e-7f), length);
}

TEST(TrackSpline, EndMeetsStartSmoothly) {
    TrackSpline spline(SquareIsh());
    const float length = spline.Length();
    EXPECT_LT(Vector3::Distance(spline.PointAt(length - 0.01f), spline.PointAt(0.01f)), 0.03f);
    EXPECT_LT(Vector3::Angle(spline.TangentAt(length - 0.01f), spline.TangentAt(0.01f)), 0.5f);
    EXPECT_LT(Vector3::Distance(spline.NormalAt(length - 0.01f), spline.NormalAt(0.01f)), 0.01f);
}

// Distance between two places on the lap, the short way round.
float LapGap(const TrackSpline& spline, float a, float b) {
    float gap = std::abs(spline.Wrap(a) - spline.Wrap(b));
    return std::min(gap, spline.Length() - gap);
}

TEST(TrackSpline, NearestFindsTheDistanceBack) {
    TrackSpline spline(SquareIsh());
    for (float d = 0; d < spline.Length(); d += 7.3f) {
        EXPECT_LT(LapGap(spline, spline.Nearest(spline.PointAt(d)), d), 0.01f) << d;
        // A car a few metres off the line, or above it, still maps to the same place.
        Vector3 aside = spline.PointAt(d) + spline.NormalAt(d) * 4 + Vector3::up * 1.5f;
        EXPECT_LT(LapGap(spline, spline.Nearest(aside), d), 0.5f) << d;
    }
    // Just behind the start line the answer is near the end of the lap, not a negative distance.
    float behind = spline.Nearest(spline.PointAt(-1));
    EXPECT_GE(behind, 0);
    EXPECT_NEAR(behind, spline.Length() - 1, 0.01f);
}

TEST(TrackSpline, CircleKeepsItsRadiusLengthAndBendDirection) {
    TrackSpline spline(Circle(100, 24));
    EXPECT_NEAR(spline.Length(), 2 * Mathf::PI * 100, 1.0f);
    for (float d = 0; d < spline.Length(); d += 23) {
        Vector3 p = spline.PointAt(d);
        EXPECT_NEAR(Vector3(p.x, 0, p.z).magnitude(), 100, 0.05f) << d;
        // Clockwise from above: bending right, the tangent across the radius and the right vector inward.
        EXPECT_NEAR(spline.CurvatureAt(d), 0.01f, 0.0006f) << d;
        EXPECT_NEAR(Vector3::Dot(spline.TangentAt(d), p.normalized()), 0, 2e-3f) << d;
        EXPECT_NEAR(Vector3::Dot(spline.NormalAt(d), -p.normalized()), 1, 1e-3f) << d;
        EXPECT_NEAR(spline.GradeAt(d), 0, 1e-5f);
    }
}

TEST(TrackSpline, BankingRollsTheRoadAboutItsDirection) {
    TrackSpline spline(Circle(100, 24, 15));
    for (float d = 0; d < spline.Length(); d += 41) {
        Vector3 right = spline.NormalAt(d);
        Vector3 up = spline.UpAt(d);
        Vector3 forward = spline.TangentAt(d);
        // Positive banking lowers the right edge: into this right-hand bend.
        EXPECT_NEAR(right.y, -std::sin(15 * Mathf::Deg2Rad), 1e-4f) << d;
        EXPECT_NEAR(up.y, std::cos(15 * Mathf::Deg2Rad), 1e-4f) << d;
        EXPECT_NEAR(Vector3::Dot(right, forward), 0, 1e-4f);
        EXPECT_NEAR(Vector3::Dot(up, forward), 0, 1e-4f);
        EXPECT_NEAR(Vector3::Dot(up, right), 0, 1e-4f);
        Quaternion rotation = spline.RotationAt(d);
        EXPECT_LT(Vector3::Distance(rotation * Vector3::forward, forward), 1e-3f);
        EXPECT_LT(Vector3::Distance(rotation * Vector3::right, right), 1e-3f);
    }
}

TEST(TrackSpline, WidthAndBankEaseBetweenPointsWithoutOvershoot) {
    std::vector<ControlPoint> points = SquareIsh();
    for (int i = 0; i < 8; ++i) {
        points[i].bank = i >= 2 && i <= 4 ? 20.0f : 0.0f;
        points[i].width = i >= 4 ? 14.0f : 10.0f;
    }
    TrackSpline spline(points);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(spline.BankAt(spline.ControlPointDistance(i)), points[i].bank, 1e-4f);
        EXPECT_NEAR(spline.WidthAt(spline.ControlPointDistance(i)), points[i].width, 1e-4f);
    }
    float previousWidth = spline.WidthAt(spline.ControlPointDistance(3));
    for (float d = 0; d < spline.Length(); d += 0.5f) {
        EXPECT_GE(spline.BankAt(d), -1e-4f) << d;
        EXPECT_LE(spline.BankAt(d), 20 + 1e-4f) << d;
        EXPECT_GE(spline.WidthAt(d), 10 - 1e-4f) << d;
        EXPECT_LE(spline.WidthAt(d), 14 + 1e-4f) << d;
    }
    // From the narrow stretch to the wide one the width only grows.
    for (float d = spline.ControlPointDistance(3); d <= spline.ControlPointDistance(4); d += 0.5f) {
        EXPECT_GE(spline.WidthAt(d), previousWidth - 1e-4f);
        previousWidth = spline.WidthAt(d);
    }
}

TEST(TrackSpline, HillsGiveTheirGrade) {
    // A 1 km circle climbing 40 m and back: steepest at a quarter of the way round.
    std::vector<ControlPoint> points = Circle(160, 32);
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].position.y = 20 - 20 * std::cos(2 * Mathf::PI * i / points.size());
    }
    TrackSpline spline(points);
    float steepest = 0;
    for (float d = 0; d < spline.Length(); d += 1) steepest = std::max(steepest, std::abs(spline.GradeAt(d)));
    // dy/ds = 20 * 2 pi / L at the steepest point.
    EXPECT_NEAR(steepest, 20 * 2 * Mathf::PI / spline.Length(), 0.004f);
    EXPECT_GT(spline.GradeAt(spline.Length() * 0.25f), 0);
    EXPECT_LT(spline.GradeAt(spline.Length() * 0.75f), 0);
}

}  // namespace
