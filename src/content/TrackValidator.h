#pragma once

#include <string>
#include <vector>

#include "content/TrackLayout.h"
#include "platform/core/Vector3.h"

// Checks what a race needs of a layout: a size a circuit can have, route nodes evenly spread in driving order, a grid
// of ten or more slots on the asphalt facing forward, the road never running into itself (a crossing with headroom is
// reported as such), drivable grades and bends, the checkpoints and brake zones, terrain under the road and scenery
// outside the walls. Each problem is one line starting with the track's name.
class TrackValidator {
public:
    static constexpr float kMinNodeSpacing = 10;
    static constexpr float kMaxNodeSpacing = 25;
    static constexpr float kMinClearance = 6;  // between the two levels of a crossing
    static constexpr float kMaxGrade = 0.10f;
    // Far beyond any circuit: a control point this far out is a slip in the file, not a track.
    static constexpr float kMaxSpan = 10000;  // seen from above
    static constexpr float kMaxRise = 1000;   // from the lowest point of the road to the highest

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
    // False when the road is too big to be a track; the other checks are then skipped, as they take time
    // in proportion to the square of the road's length.
    static bool CheckSize(const TrackLayout& layout, Report& report);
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
