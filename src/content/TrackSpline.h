#pragma once

#include <vector>

#include "content/TrackDefinition.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

// The smooth closed centre line of a track: a centripetal Catmull-Rom curve through the control points (it
// never loops or overshoots between unevenly spaced points), queried by distance along it. Distances wrap,
// so -5 is 5 m before the start line and Length() + 5 is 5 m after it.
class TrackSpline {
public:
    // Needs at least four control points, no two neighbours at the same place.
    explicit TrackSpline(std::vector<TrackDefinition::ControlPoint> points);

    float Length() const { return length_; }
    // Into 0..Length().
    float Wrap(float distance) const;

    Vector3 PointAt(float distance) const;
    // Unit driving direction.
    Vector3 TangentAt(float distance) const;
    // Unit vector across the road to the right, rolled by the banking.
    Vector3 NormalAt(float distance) const;
    // Unit normal of the road surface.
    Vector3 UpAt(float distance) const;
    // Looks along the tangent with the road surface's up.
    Quaternion RotationAt(float distance) const;
    // Of the line seen from above, in 1/m: positive bending right, negative bending left.
    float CurvatureAt(float distance) const;
    // Rise per metre along the road.
    float GradeAt(float distance) const;
    float WidthAt(float distance) const;
    float BankAt(float distance) const;

    // The distance of the point of the line nearest to position.
    float Nearest(const Vector3& position) const;

    int ControlPointCount() const { return static_cast<int>(points_.size()); }
    const TrackDefinition::ControlPoint& ControlPoint(int index) const { return points_[index]; }
    float ControlPointDistance(int index) const { return segments_[index].start; }
    // The control point a distance follows: the one that starts its stretch of line.
    int SegmentAt(float distance) const;

private:
    struct Segment {
        Vector3 a, b, c, d;  // p(u) = ((a u + b) u + c) u + d for u in 0..1
        float start = 0;
        float length = 0;
    };
    struct Sample {
        float distance = 0;
        float u = 0;
        int segment = 0;
        Vector3 position;
    };
    struct Location {
        int segment = 0;
        float u = 0;
    };

    Location Locate(float distance) const;
    Vector3 Position(const Location& at) const;
    Vector3 Velocity(const Location& at) const;
    Vector3 Acceleration(const Location& at) const;
    // Control-point values eased without overshoot.
    float Interpolate(const Location& at, float TrackDefinition::ControlPoint::*value) const;

    std::vector<TrackDefinition::ControlPoint> points_;
    std::vector<Segment> segments_;
    std::vector<Sample> samples_;
    float length_ = 0;
};
