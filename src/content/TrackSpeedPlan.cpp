/*
 * Turns the curvature of a track's centre line into the speed a car may carry at each step of the
 * lap. The constructor smooths the curvature and derives a limit from grip, then lowers it in a
 * forward pass for acceleration and a backward pass for braking. Corners() reads only the
 * curvature, BrakeZones() compares the two passes and places its zones with the corners it is
 * given, and SectorTime() adds up time over the final speeds. The arrays share one index per step
 * that wraps at the start line. The spline is held by reference, so it must outlive the plan.
 */
#include "content/TrackSpeedPlan.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Mathf.h"

namespace {

using Run = TrackSpeedPlan::Run;

// Runs of set flags on a ring, in order of their start.
std::vector<Run> CircularRuns(const std::vector<char>& flags) {
    // The walk begins just after a clear flag, so a run over the end of the ring stays whole.
    // Flags 1,1,0,0,1 give clear = 2, a visit order of 3,4,0,1,2 and the single run {4, 3}.
    const int n = static_cast<int>(flags.size());
    int clear = -1;
    for (int i = 0; i < n && clear < 0; ++i) {
        if (!flags[i]) clear = i;
    }
    // With no clear flag to start from, the whole ring is one run, or there is none if the ring is
    // empty.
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

}  // namespace

TrackSpeedPlan::TrackSpeedPlan(const TrackSpline& spline) : spline_(spline) {
    const float length = spline.Length();
    // The count is rounded and the step then stretched to fit, so the steps close the lap exactly:
    // 1000.4 m gives 1000 steps of 1.0004 m.
    steps = std::max(16, static_cast<int>(std::lround(length)));
    step = length / steps;
    std::vector<float> raw(steps);
    for (int i = 0; i < steps; ++i) raw[i] = spline.CurvatureAt(DistanceOf(i));
    // Averaged over a car's length or two, so the bumps of curvature at control points do not read as
    // corners of their own.
    int half = std::max(1, static_cast<int>(std::lround(8 / step)));
    curvature.assign(steps, 0);
    // At a step of 1 m half is 8, so each value is the mean of 17 samples.
    for (int i = 0; i < steps; ++i) {
        double sum = 0;
        for (int k = -half; k <= half; ++k) sum += raw[(i + k + steps) % steps];
        curvature[i] = static_cast<float>(sum / (2 * half + 1));
    }
    limit.resize(steps);
    for (int i = 0; i < steps; ++i) {
        float k = std::abs(curvature[i]);
        // From v * v * k = grip * g: a 100 m radius allows about 31.3 m/s, and beyond roughly 500
        // m the top speed takes over. The threshold keeps a straight from dividing by zero.
        limit[i] = k > 1e-6f ? std::min(kTopSpeed, std::sqrt(kGrip * kGravity / k)) : kTopSpeed;
    }
    accelerating = limit;
    // The first lap starts from limit[0], which the car may not be able to reach; the second
    // carries the speed really reached at the end of the lap over the start line. Each step
    // applies v² = u² + 2as, so 30 m/s grows to about 30.13 over 1 m.
    for (int lap = 0; lap < 2; ++lap) {
        for (int i = 0; i < steps; ++i) {
            int j = (i + 1) % steps;
            float reach = std::sqrt(accelerating[i] * accelerating[i] + 2 * kAcceleration * step);
            accelerating[j] = std::min(limit[j], reach);
        }
    }
    speed = accelerating;
    // Runs backwards, as a slow step restricts the ones before it, and twice so that a bend just
    // after the start line also slows the end of the lap.
    for (int lap = 0; lap < 2; ++lap) {
        for (int i = steps - 1; i >= 0; --i) {
            int j = (i + 1) % steps;
            float reach = std::sqrt(speed[j] * speed[j] + 2 * kBraking * step);
            speed[i] = std::min(speed[i], reach);
        }
    }

    std::vector<char> flat(steps);
    for (int i = 0; i < steps; ++i) flat[i] = std::abs(curvature[i]) < kStraightCurvature;
    for (const Run& run : CircularRuns(flat)) {
        if (run.count * step >= 100) straights.push_back(run);
    }
}

int TrackSpeedPlan::IndexOf(float distance) const {
    // Rounds to the nearest step; the modulo brings a distance that rounds up to the full lap back
    // to index 0.
    return static_cast<int>(std::floor(spline_.Wrap(distance) / step + 0.5f)) % steps;
}

std::vector<TrackLayout::Corner> TrackSpeedPlan::Corners() const {
    // A bend is a run of one direction that is tighter than the corner limit somewhere; its ends are
    // where it eases out to a wider radius, so ripples around the limit do not split one bend in two.
    std::vector<Run> runs;
    // Each direction is searched on its own, so the two halves of an S-bend become separate
    // corners.
    for (float sign : {1.0f, -1.0f}) {
        std::vector<char> flags(steps);
        for (int i = 0; i < steps; ++i) flags[i] = sign * curvature[i] >= kCornerCurvature * 0.75f;
        for (const Run& run : CircularRuns(flags)) {
            float sharpest = 0;
            for (int k = 0; k < run.count; ++k)
                sharpest = std::max(sharpest, sign * curvature[(run.start + k) % steps]);
            // The run extends out to a radius of about 267 m, but counts only if it reaches 200 m
            // somewhere and lasts 5 m.
            if (sharpest >= kCornerCurvature && run.count * step >= 5) runs.push_back(run);
        }
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
    std::vector<TrackLayout::Corner> corners;
    for (const Run& run : runs) {
        int apex = run.start;
        for (int k = 0; k < run.count; ++k) {
            int i = (run.start + k) % steps;
            if (std::abs(curvature[i]) > std::abs(curvature[apex])) apex = i;
        }
        corners.push_back({DistanceOf(run.start), DistanceOf(apex), spline_.Wrap(DistanceOf(run.start + run.count)),
                           curvature[apex], CornerSpeed(std::abs(curvature[apex]))});
    }
    return corners;
}

std::vector<TrackLayout::BrakeZone> TrackSpeedPlan::BrakeZones(const std::vector<TrackLayout::Corner>& corners) const {
    std::vector<TrackLayout::BrakeZone> zones;
    std::vector<char> braking(steps);
    // The two speeds differ only where a later bend holds the car back; half a metre per second of
    // slack ignores tiny differences.
    for (int i = 0; i < steps; ++i) braking[i] = speed[i] < accelerating[i] - 0.5f;
    for (const Run& run : CircularRuns(braking)) {
        // The slowest point after braking: the car follows the bend's own limit down to its apex.
        int apex = (run.start + run.count) % steps;
        // Walks on while the speed does not rise, at most one lap, so a constant speed cannot loop
        // forever.
        for (int k = 0; k < steps; ++k) {
            int next = (apex + 1) % steps;
            if (speed[next] > speed[apex] + 1e-4f) break;
            apex = next;
        }
        float target = Mathf::Clamp(speed[apex], kMinTargetSpeed, kMaxTargetSpeed);
        float bend = curvature[apex];
        // Within a corner, slow to what its tightest point allows and hold that to there.
        for (const auto& corner : corners) {
            float into = Ahead(corner.startDistance, DistanceOf(apex));
            if (into > Ahead(corner.startDistance, corner.endDistance)) continue;
            // The apex only moves forward. In a corner from 100 to 160 m with its apex at 120, a
            // point at 140 is nearly a lap short of that apex, so it stays put.
            if (Ahead(DistanceOf(apex), corner.apexDistance) <= Ahead(corner.startDistance, corner.endDistance)) {
                apex = IndexOf(corner.apexDistance);
            }
            target = std::min(target, corner.targetSpeed);
            bend = corner.curvature;
            break;
        }
        // The step before the run is not yet braking, so its speed is the approach speed.
        int before = (run.start - 1 + steps) % steps;
        float approach = accelerating[before];
        if (approach - target < 4) continue;
        constexpr float kLead = 5;  // a moment to react before the braking point
        float start = spline_.Wrap(DistanceOf(run.start) - kLead);
        float span = Ahead(start, DistanceOf(apex));
        float braked = std::min(span, kLead + run.count * step);
        TrackLayout::BrakeZone zone;
        zone.startDistance = start;
        zone.brakingLength = braked;
        zone.length = span;
        zone.approachSpeed = approach;
        zone.targetSpeed = target;
        zone.curvature = bend;
        zones.push_back(std::move(zone));
    }
    std::sort(zones.begin(), zones.end(),
              [](const auto& a, const auto& b) { return a.startDistance < b.startDistance; });
    // A second dab of braking inside a zone belongs to that zone.
    for (bool merged = true; merged && zones.size() > 1;) {
        // Restarts after each merge because erasing shifts the indices. Zones at 100 m (80 long)
        // and 150 m (60 long) have a gap of 50, so the first grows to 110 and keeps its own start
        // and approach speed.
        merged = false;
        for (size_t i = 0; i < zones.size() && !merged; ++i) {
            size_t j = (i + 1) % zones.size();
            float gap = Ahead(zones[i].startDistance, zones[j].startDistance);
            if (gap > zones[i].length) continue;
            zones[i].length = std::max(zones[i].length, gap + zones[j].length);
            zones[i].targetSpeed = std::min(zones[i].targetSpeed, zones[j].targetSpeed);
            if (std::abs(zones[j].curvature) > std::abs(zones[i].curvature)) zones[i].curvature = zones[j].curvature;
            zones.erase(zones.begin() + static_cast<std::ptrdiff_t>(j));
            merged = true;
        }
    }
    return zones;
}

float TrackSpeedPlan::SectorTime(float from, float to) const {
    double time = 0;
    float span = Ahead(from, to);
    if (span <= 0) span = spline_.Length();
    // The floor of 1 m/s keeps the division finite.
    for (float d = 0; d < span; d += step) time += step / std::max(1.0f, speed[IndexOf(from + d)]);
    return static_cast<float>(time);
}

float TrackSpeedPlan::CornerSpeed(float curvature) {
    float k = std::abs(curvature);
    // A straight has no radius to divide by, so it gets the upper limit directly.
    if (k < 1e-6f) return kMaxTargetSpeed;
    return Mathf::Clamp(std::sqrt(kGrip * kGravity / k), kMinTargetSpeed, kMaxTargetSpeed);
}
