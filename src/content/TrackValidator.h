#pragma once

#include <string>
#include <vector>

#include "content/TrackLayout.h"
#include "platform/core/Vector3.h"

// Checks what a race needs of a layout: route nodes evenly spread in driving order, a grid of
// ten or more slots on the asphalt facing forward, the road never running into itself (a crossing with
// headroom is reported as such), drivable grades and bends, the checkpoints and brake zones, terrain under the
// road and scenery outside the walls. Each problem is one line starting with the track's name.
class TrackValidator {
public:
    static constexpr float kMinNodeSpacing = 10;
    static constexpr float kMaxNodeSpacing = 25;
    static constexpr float kMinClearance = 6;  // between the two levels of a crossing
    static constexpr float kMaxGrade = 0.10f;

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

    static Report Validate(const TrackLayout& layout);

private:
    static void CheckRoute(const TrackLayout& layout, Report& report);
    static void CheckGrid(const TrackLayout& layout, Report& report);
    static void CheckCrossings(const TrackLayout& layout, Report& report);
    static void CheckGrades(const TrackLayout& layout, Report& report);
    static void CheckBends(const TrackLayout& layout, Report& report);
    static void CheckCheckpoints(const TrackLayout& layout, Report& report);
    static void CheckBrakeZones(const TrackLayout& layout, Report& report);
    // False when the road leaves the terrain, which makes the checks after it meaningless.
    static bool CheckTerrain(const TrackLayout& layout, Report& report);
    static void CheckScenery(const TrackLayout& layout, Report& report);
};
