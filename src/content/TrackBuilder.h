#pragma once

#include <string>
#include <vector>

#include "content/TrackDefinition.h"
#include "content/TrackLayout.h"
#include "platform/core/Vector3.h"

// Turns a track's definition into its layout: road, kerb, verge and wall meshes in chunks, the route, the grid,
// the trigger volumes, terrain and scenery. Pure and deterministic: the same definition always gives the same
// layout.
class TrackBuilder {
public:
    // The car the layout is planned for: the speeds it can carry decide brake zones, speed traps and nitro.
    static constexpr float kGravity = 9.81f;
    static constexpr float kGrip = 1.0f;
    static constexpr float kTopSpeed = 70;     // m/s
    static constexpr float kAcceleration = 4;  // m/s^2, averaged over the speed range
    static constexpr float kBraking = 6;       // m/s^2, what an AI driver manages without locking up
    static constexpr float kMinTargetSpeed = 12;
    static constexpr float kMaxTargetSpeed = 60;

    static constexpr float kMinNodeSpacing = 10;
    static constexpr float kMaxNodeSpacing = 25;
    static constexpr float kMinClearance = 6;  // between the two levels of a crossing
    static constexpr float kMaxGrade = 0.10f;
    static constexpr float kCornerCurvature = 1.0f / 200;  // tighter than a 200 m radius counts as a corner
    static constexpr float kStraightCurvature = 1.0f / 400;

    // Where the road passes over itself.
    struct Crossing {
        float distanceA = 0;  // the lower level
        float distanceB = 0;  // the upper level
        Vector3 point;        // on the lower level
        float clearance = 0;  // least height between the levels where their corridors overlap
    };

    struct Report {
        std::vector<std::string> problems;
        std::vector<Crossing> crossings;

        bool ok() const { return problems.empty(); }
    };

    static TrackLayout Build(const TrackDefinition& definition);
    // Checks what a race needs of a layout: route nodes evenly spread in driving order, a grid of ten or more
    // slots on the asphalt facing forward, the road never running into itself (a crossing with headroom is
    // reported as such), drivable grades and bends, the checkpoints and brake zones, terrain under the road
    // and scenery outside the walls. Each problem is one line starting with the track's name.
    static Report Validate(const TrackLayout& layout);

    // The speed a car can hold on a bend of this curvature (1/m), within the brake-zone limits.
    static float CornerSpeed(float curvature);
};
