/*
 * Builds a closed cubic curve through the control points and answers questions about it by
 * distance in metres. The constructor computes one polynomial per control point, then integrates
 * its length into a table of samples that pairs distance with segment and curve parameter u.
 * Queries by distance wrap it, look it up with Locate() and evaluate the polynomial or its
 * derivatives there, while Nearest() searches the table the other way, from a position to a
 * distance. Everything is filled in once by the constructor and only read afterwards.
 */
#include "content/TrackSpline.h"

#include <algorithm>
#include <cmath>

namespace {

// Table spacing: fine enough that reading distance back from the table is exact to millimetres.
constexpr float kSampleSpacing = 0.5f;

// The floor keeps the tangent formulas from dividing by zero when two points coincide.
float KnotSpacing(const Vector3& from, const Vector3& to) {
    return std::max(std::sqrt(Vector3::Distance(from, to)), 1e-3f);
}

}  // namespace

TrackSpline::TrackSpline(std::vector<TrackDefinition::ControlPoint> points) : points_(std::move(points)) {
    const int n = static_cast<int>(points_.size());
    // With fewer than two points the segments and samples stay empty and the length is 0; the
    // queries then fall back to fixed values such as the forward direction.
    if (n < 2) return;
    segments_.resize(n);
    for (int i = 0; i < n; ++i) {
        const Vector3& p0 = points_[(i - 1 + n) % n].position;
        const Vector3& p1 = points_[i].position;
        const Vector3& p2 = points_[(i + 1) % n].position;
        const Vector3& p3 = points_[(i + 2) % n].position;
        // Centripetal knots (square root of the chord), written as a Hermite segment over u in 0..1.
        float d0 = KnotSpacing(p0, p1);
        float d1 = KnotSpacing(p1, p2);
        float d2 = KnotSpacing(p2, p3);
        // The bracket is the slope per unit of knot spacing, and the factor d1 rescales it to u.
        // Points at 0, 100 and 200 m on a line give (10 - 10 + 10) * 10 = 100, the chord itself.
        // Neighbouring segments share the bracket at their joint but not the factor, so direction
        // is continuous there while the size of Velocity() may jump.
        Vector3 m1 = ((p1 - p0) / d0 - (p2 - p0) / (d0 + d1) + (p2 - p1) / d1) * d1;
        Vector3 m2 = ((p2 - p1) / d1 - (p3 - p1) / (d1 + d2) + (p3 - p2) / d2) * d1;
        Segment& s = segments_[i];
        // Power form of the Hermite segment: u = 0 gives p1, and at u = 1 the four coefficients
        // add up to p2.
        s.a = 2.0f * p1 - 2.0f * p2 + m1 + m2;
        s.b = -3.0f * p1 + 3.0f * p2 - 2.0f * m1 - m2;
        s.c = m1;
        s.d = p1;
    }

    // Arc length by three-point Gauss-Legendre over each table step, accumulated in double so a 4 km lap does
    // not drift.
    static constexpr double kNodes[3] = {-0.7745966692414834, 0.0, 0.7745966692414834};
    // The weights add up to 2, the width of the interval -1..1, so multiplying by half a table
    // step gives the length over that step of u.
    static constexpr double kWeights[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
    double total = 0;
    for (int i = 0; i < n; ++i) {
        Segment& s = segments_[i];
        s.start = static_cast<float>(total);
        float chord = Vector3::Distance(points_[i].position, points_[(i + 1) % n].position);
        // A 100 m chord gets 200 steps; short ones still get 8, so a tight curve between close
        // points is resolved.
        int steps = std::max(8, static_cast<int>(std::ceil(chord / kSampleSpacing)));
        double along = 0;
        // Both ends are stored, so each inner joint appears twice at the same distance: as u = 1
        // of one segment and u = 0 of the next.
        for (int k = 0; k <= steps; ++k) {
            float u = static_cast<float>(k) / steps;
            if (k > 0) {
                double u0 = static_cast<double>(k - 1) / steps;
                double half = 0.5 / steps;
                for (int g = 0; g < 3; ++g) {
                    float ug = static_cast<float>(u0 + half + half * kNodes[g]);
                    along += kWeights[g] * half * Velocity({i, ug}).magnitude();
                }
            }
            samples_.push_back({static_cast<float>(total + along), u, i, Position({i, u})});
        }
        s.length = static_cast<float>(along);
        total += along;
    }
    length_ = static_cast<float>(total);
}

float TrackSpline::Wrap(float distance) const {
    if (length_ <= 0) return 0;
    // Floor rounds towards minus infinity, so -5 on a 1000 m lap becomes 995.
    float wrapped = distance - length_ * std::floor(distance / length_);
    // Rounding can turn a tiny negative distance into exactly the length, which is the start line
    // again.
    return wrapped >= length_ || wrapped < 0 ? 0 : wrapped;
}

TrackSpline::Location TrackSpline::Locate(float distance) const {
    if (samples_.empty()) return {};
    float d = Wrap(distance);
    // Finds the first sample strictly beyond d. At a joint both copies lie at or before d, so the
    // one kept is the start of the new segment.
    auto next = std::upper_bound(samples_.begin(), samples_.end(), d,
                                 [](float value, const Sample& s) { return value < s.distance; });
    if (next == samples_.end()) return {samples_.back().segment, 1};
    if (next == samples_.begin()) return {0, 0};
    const Sample& before = *(next - 1);
    const Sample& after = *next;
    if (after.segment != before.segment) return {before.segment, before.u};
    float span = after.distance - before.distance;
    // Between samples u is taken as linear in distance: 10.2 m between samples at 10.0 and 10.5
    // gives t = 0.4.
    float t = span > 0 ? (d - before.distance) / span : 0;
    return {before.segment, before.u + (after.u - before.u) * t};
}

Vector3 TrackSpline::Position(const Location& at) const {
    if (segments_.empty()) return points_.empty() ? Vector3::zero : points_[0].position;
    const Segment& s = segments_[at.segment];
    float u = at.u;
    return ((s.a * u + s.b) * u + s.c) * u + s.d;
}

// The derivative is per unit of u, not per metre, so callers normalise it or divide its scale out.
Vector3 TrackSpline::Velocity(const Location& at) const {
    if (segments_.empty()) return Vector3::forward;
    const Segment& s = segments_[at.segment];
    float u = at.u;
    return (3.0f * s.a * u + 2.0f * s.b) * u + s.c;
}

Vector3 TrackSpline::Acceleration(const Location& at) const {
    if (segments_.empty()) return Vector3::zero;
    const Segment& s = segments_[at.segment];
    return 6.0f * s.a * at.u + 2.0f * s.b;
}

float TrackSpline::Interpolate(const Location& at, float TrackDefinition::ControlPoint::*value) const {
    const int n = static_cast<int>(points_.size());
    if (n == 0) return 0;
    int i = at.segment;
    float v0 = points_[(i - 1 + n) % n].*value;
    float v1 = points_[i].*value;
    float v2 = points_[(i + 1) % n].*value;
    float v3 = points_[(i + 2) % n].*value;
    // Harmonic-mean slopes, zero at a turning value: a monotone cubic, so a bank of 0 then 20 never dips below 0.
    auto slope = [](float before, float after) {
        if (before * after <= 0) return 0.0f;
        return 2.0f / (1.0f / before + 1.0f / after);
    };
    // Differences of 2 and then 4 give a slope of 2 / (1/2 + 1/4), about 2.67; a flat or reversing
    // neighbour gives 0.
    float m1 = slope(v1 - v0, v2 - v1);
    float m2 = slope(v2 - v1, v3 - v2);
    float u = at.u, u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * v1 + (u3 - 2 * u2 + u) * m1 + (-2 * u3 + 3 * u2) * v2 + (u3 - u2) * m2;
}

Vector3 TrackSpline::PointAt(float distance) const { return Position(Locate(distance)); }

Vector3 TrackSpline::TangentAt(float distance) const {
    Vector3 tangent = Velocity(Locate(distance)).normalized();
    return tangent == Vector3::zero ? Vector3::forward : tangent;
}

Vector3 TrackSpline::NormalAt(float distance) const {
    Location at = Locate(distance);
    Vector3 tangent = Velocity(at).normalized();
    Vector3 flatRight = Vector3::Cross(Vector3::up, tangent).normalized();
    // A vertical tangent has no horizontal right, so a fixed one stands in.
    if (flatRight == Vector3::zero) flatRight = Vector3::right;
    Vector3 flatUp = Vector3::Cross(tangent, flatRight);
    float bank = Interpolate(at, &TrackDefinition::ControlPoint::bank) * Mathf::Deg2Rad;
    // A positive bank lowers the right-hand side of the road.
    return (flatRight * std::cos(bank) - flatUp * std::sin(bank)).normalized();
}

Vector3 TrackSpline::UpAt(float distance) const {
    // The order of the cross product matters: swapped, the normal would point into the ground.
    return Vector3::Cross(TangentAt(distance), NormalAt(distance)).normalized();
}

Quaternion TrackSpline::RotationAt(float distance) const {
    return Quaternion::LookRotation(TangentAt(distance), UpAt(distance));
}

float TrackSpline::CurvatureAt(float distance) const {
    Location at = Locate(distance);
    Vector3 v = Velocity(at);
    Vector3 a = Acceleration(at);
    float planSpeed = std::sqrt(v.x * v.x + v.z * v.z);
    if (planSpeed < 1e-6f) return 0;
    // Dividing by the cube of the plan speed cancels the scale of u, so curvature does not depend
    // on how a segment is parametrised. Height is left out, so a crest or dip is no bend.
    return (v.z * a.x - v.x * a.z) / (planSpeed * planSpeed * planSpeed);
}

float TrackSpline::GradeAt(float distance) const {
    Vector3 t = TangentAt(distance);
    float plan = std::sqrt(t.x * t.x + t.z * t.z);
    return plan > 1e-6f ? t.y / plan : 0;
}

float TrackSpline::WidthAt(float distance) const {
    return Interpolate(Locate(distance), &TrackDefinition::ControlPoint::width);
}

float TrackSpline::BankAt(float distance) const {
    return Interpolate(Locate(distance), &TrackDefinition::ControlPoint::bank);
}

float TrackSpline::Nearest(const Vector3& position) const {
    if (samples_.size() < 2) return 0;
    size_t best = 0;
    float bestSqr = Mathf::Infinity;
    // Scans the whole table, so the cost grows with track length, and a road that passes close to
    // itself is still searched on every branch.
    for (size_t i = 0; i < samples_.size(); ++i) {
        float sqr = (samples_[i].position - position).sqrMagnitude();
        if (sqr < bestSqr) {
            bestSqr = sqr;
            best = i;
        }
    }
    // Refine on the table steps around the best sample; two steps each way, as segment ends repeat a sample.
    float bestDistance = samples_[best].distance;
    size_t first = best < 2 ? 0 : best - 2;
    size_t last = std::min(best + 2, samples_.size() - 1);
    for (size_t from = first; from < last; ++from) {
        size_t to = from + 1;
        Vector3 chord = samples_[to].position - samples_[from].position;
        float chordSqr = chord.sqrMagnitude();
        // The repeated sample at a joint makes a chord of zero length, which has no direction to
        // project on.
        if (chordSqr <= 0) continue;
        float t = Mathf::Clamp01(Vector3::Dot(position - samples_[from].position, chord) / chordSqr);
        Vector3 foot = samples_[from].position + chord * t;
        float sqr = (foot - position).sqrMagnitude();
        if (sqr <= bestSqr) {
            bestSqr = sqr;
            bestDistance = samples_[from].distance + (samples_[to].distance - samples_[from].distance) * t;
        }
    }
    // The last sample lies at the full length, which wraps to 0.
    return Wrap(bestDistance);
}

int TrackSpline::SegmentAt(float distance) const { return Locate(distance).segment; }
