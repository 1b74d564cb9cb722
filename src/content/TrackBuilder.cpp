/*
 * Builds a track's layout in stages that must run in order, since later ones read what earlier
 * ones left in the shared layout. The spline gives distances along the lap, the speed plan gives
 * straights, corners and braking, and the road gives the boxes that triggers are made of. Brake
 * zones come from the corners, and nitro triggers are placed around the brake zones. Terrain and
 * scenery come last, once the road and triggers are in place.
 */
#include "content/TrackBuilder.h"

#include <algorithm>
#include <cmath>

#include "content/TrackLandscape.h"
#include "content/TrackRoad.h"
#include "content/TrackSpeedPlan.h"
#include "content/TrackSpline.h"
#include "race/CheckpointBudget.h"

namespace {

using Run = TrackSpeedPlan::Run;

// A point counts as inside when it lies no farther past a zone's start than the zone is long; the
// far end is included.
bool InBrakeZone(const TrackLayout& layout, const TrackSpeedPlan& plan, float d) {
    for (const auto& zone : layout.brakeZones) {
        if (plan.Ahead(zone.startDistance, d) <= zone.length) return true;
    }
    return false;
}

// Road ahead of d before braking starts again.
float RoomAhead(const TrackLayout& layout, const TrackSpeedPlan& plan, float d) {
    // Starts at a full lap, which is also the answer when the track has no brake zones.
    float room = layout.length;
    for (const auto& zone : layout.brakeZones) room = std::min(room, plan.Ahead(d, zone.startDistance));
    return room;
}

// Speed traps on the longest straights; time checkpoints spread over the lap, each paying for the stretch to
// the next.
void PlaceCheckpoints(const TrackSpline& spline, const TrackSpeedPlan& plan, const TrackRoad& road,
                      TrackLayout& layout) {
    const float length = spline.Length();
    const int steps = plan.steps;
    const float step = plan.step;
    const std::vector<float>& speed = plan.speed;
    auto Ahead = [&](float a, float b) { return plan.Ahead(a, b); };

    std::vector<float> traps;
    std::vector<Run> longest = plan.straights;
    // The stable sort keeps straights of equal length in the plan's order, so the same track
    // always gets the same traps.
    std::stable_sort(longest.begin(), longest.end(), [](const Run& a, const Run& b) { return a.count > b.count; });
    for (size_t s = 0; s < longest.size() && traps.size() < 2; ++s) {
        // The longest straight gets a trap whatever its length; the second needs at least 250 m.
        if (s == 1 && longest[s].count * step < 250) break;
        const Run& run = longest[s];
        int fastest = run.start;
        for (int k = 0; k < run.count; ++k) {
            int i = (run.start + k) % steps;
            if (speed[i] > speed[fastest]) fastest = i;
        }
        // Just before the braking point, where the speed peaks, and clear of the start line.
        float d = spline.Wrap(plan.DistanceOf(fastest) - 10);
        // A trap 10 m past the line moves on to 40 m past it; one 10 m before the line moves back
        // to 40 m before it.
        if (Ahead(d, 0) < 25 || Ahead(0, d) < 25) d = spline.Wrap(d + (Ahead(0, d) < 25 ? 30.0f : -30.0f));
        traps.push_back(d);
    }
    // A track with no straights still gets one trap, at the fastest point of the lap.
    if (traps.empty()) {
        int fastest = static_cast<int>(std::max_element(speed.begin(), speed.end()) - speed.begin());
        traps.push_back(plan.DistanceOf(fastest));
    }
    for (float d : traps) {
        layout.checkpoints.push_back(
            {TrackLayout::CheckpointKind::Speedtrap, d, 0, road.CrossBox(d, 3, TrackRoad::kTriggerHeight)});
    }

    // About one gate per 700 m, from three to five. A 2800 m lap gets four, at 560, 1120, 1680 and
    // 2240 m; dividing by count + 1 keeps them off the start line.
    int count = std::clamp(static_cast<int>(std::lround(length / 700)), 3, 5);
    std::vector<float> marks;
    for (int k = 1; k <= count; ++k) {
        float d = length * k / (count + 1);
        for (float trap : traps) {
            // With a trap at 1130 m, the gate at 1120 m moves to 1155 m.
            if (std::abs(d - trap) < 20) d = spline.Wrap(trap + 25);
        }
        marks.push_back(d);
    }
    // A moved gate may have wrapped past the line, and the loop below takes neighbours in the list
    // as neighbours on the road.
    std::sort(marks.begin(), marks.end());
    // The last gate's stretch runs over the line to the first gate of the next lap, since crossing the line
    // adds nothing.
    for (size_t k = 0; k < marks.size(); ++k) {
        float next = marks[(k + 1) % marks.size()];
        float seconds = CheckpointBudget::GateSeconds(plan.SectorTime(marks[k], next));
        layout.checkpoints.push_back({TrackLayout::CheckpointKind::TimeCheckpoint, marks[k], seconds,
                                      road.CrossBox(marks[k], 3, TrackRoad::kTriggerHeight)});
    }
    // The opening time is counted from the back of the grid, behind the line, so the rearmost
    // car's longer way to the first gate is covered.
    const float gridBack = spline.Wrap(-road.GridLength());
    layout.firstCheckpointTime = CheckpointBudget::OpeningSeconds(plan.SectorTime(gridBack, marks.front()));
    std::sort(layout.checkpoints.begin(), layout.checkpoints.end(),
              [](const auto& a, const auto& b) { return a.distance < b.distance; });
}

void PlaceNitroTriggers(const TrackSpline& spline, const TrackSpeedPlan& plan, const TrackRoad& road,
                        TrackLayout& layout) {
    for (const Run& run : plan.straights) {
        float d = spline.Wrap(plan.DistanceOf(run.start) + 15);
        float room = std::min(RoomAhead(layout, plan, d), run.count * plan.step - 15);
        // RoomAhead only measures to the next zone's start, so a trigger already inside a zone has
        // to be ruled out separately.
        if (room < 150 || InBrakeZone(layout, plan, d)) continue;
        layout.nitroTriggers.push_back({d, room, road.CrossBox(d, 4, TrackRoad::kTriggerHeight)});
    }
    std::sort(layout.nitroTriggers.begin(), layout.nitroTriggers.end(),
              [](const auto& a, const auto& b) { return a.distance < b.distance; });
}

}  // namespace

TrackLayout TrackBuilder::Build(const TrackDefinition& definition) {
    TrackLayout layout;
    TrackSpline spline(definition.points);
    layout.name = definition.name;
    layout.length = spline.Length();
    layout.vergeWidth = definition.vergeWidth;
    layout.sky = definition.sky;
    layout.timeOfDay = definition.timeOfDay;
    // Too few points or no length: the caller gets a layout with only the name, length, verge
    // width, sky and time of day filled in.
    if (spline.ControlPointCount() < 4 || layout.length <= 0) return layout;

    TrackSpeedPlan plan(spline);
    TrackRoad road(definition, spline, plan, layout);
    road.CentreLine();
    road.Chunks();
    road.Route();
    layout.corners = plan.Corners();
    road.Grid();
    layout.brakeZones = plan.BrakeZones(layout.corners);
    for (auto& zone : layout.brakeZones)
        zone.boxes = road.BoxesAlong(zone.startDistance, zone.length, TrackRoad::kTriggerHeight);
    PlaceCheckpoints(spline, plan, road, layout);
    PlaceNitroTriggers(spline, plan, road, layout);

    TrackLandscape landscape(definition, spline, road, layout);
    landscape.BuildTerrain();
    landscape.PlaceScenery();
    return layout;
}
