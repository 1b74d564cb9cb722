#pragma once

#include <vector>

#include "content/TrackLayout.h"
#include "content/TrackSpline.h"

// How fast the car a track is planned for can go round it: the speed it may carry at every metre, the
// straights, the corners and where it must brake for them. Brake zones, speed traps, nitro triggers and the
// checkpoint budgets all follow from it.
class TrackSpeedPlan {
public:
    // The car the plan assumes.
    static constexpr float kGravity = 9.81f;
    static constexpr float kGrip = 1.0f;
    static constexpr float kTopSpeed = 70;     // m/s
    static constexpr float kAcceleration = 4;  // m/s^2, averaged over the speed range
    static constexpr float kBraking = 6;       // m/s^2, what an AI driver manages without locking up
    static constexpr float kMinTargetSpeed = 12;
    static constexpr float kMaxTargetSpeed = 60;

    static constexpr float kCornerCurvature = 1.0f / 200;  // tighter than a 200 m radius counts as a corner
    static constexpr float kStraightCurvature = 1.0f / 400;

    // A stretch of steps on the lap; it may run over the start line.
    struct Run {
        int start = 0;
        int count = 0;
    };

    explicit TrackSpeedPlan(const TrackSpline& spline);

    float DistanceOf(int index) const { return index * step; }
    int IndexOf(float distance) const;
    // Forward distance from a to b around the lap.
    float Ahead(float a, float b) const { return spline_.Wrap(b - a); }

    // Bends tighter than the corner limit somewhere, in lap order.
    std::vector<TrackLayout::Corner> Corners() const;
    // Where the car must brake, in lap order, a second dab of braking merged into its zone; without their
    // trigger boxes, which follow the road's geometry.
    std::vector<TrackLayout::BrakeZone> BrakeZones(const std::vector<TrackLayout::Corner>& corners) const;
    // Seconds the car needs from one distance to the next (a whole lap when they meet).
    float SectorTime(float from, float to) const;

    // The speed a car can hold on a bend of this curvature (1/m), within the brake-zone limits.
    static float CornerSpeed(float curvature);

    // At even steps of about a metre.
    int steps = 0;
    float step = 1;
    std::vector<float> curvature;     // smoothed, signed
    std::vector<float> limit;         // what the bend allows
    std::vector<float> accelerating;  // ... and what the car can reach from the bend before
    std::vector<float> speed;         // ... and what still lets it brake for the bend after
    std::vector<Run> straights;       // 100 m or more

private:
    const TrackSpline& spline_;
};
