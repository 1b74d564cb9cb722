#pragma once

#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "race/RoutePoint.h"

// A track's closed route: a Catmull-Rom spline through its waypoint nodes,
// queried by distance along the loop. Queries keep scratch state in fields,
// so they come from the main thread, one at a time.
class WaypointCircuit : public Behaviour {
    PITLANE_OBJECT(WaypointCircuit, Behaviour)
public:
    struct WaypointList {
        PITLANE_RECORD(WaypointList)
        Ref<WaypointCircuit> circuit;
        std::vector<Ref<Transform>> items;
    };

    WaypointList waypointList;
    std::vector<float> distances;  // cumulative, N + 1 entries
    int numPoints = 0;
    std::vector<Vector3> points;  // node positions, N + 1 entries
    float Length = 0;             // taken from the table on the first query

    int p0n = 0, p1n = 0, p2n = 0, p3n = 0;
    float i = 0;
    Vector3 P0, P1, P2, P3;

    bool showPath = true;
    float pathSmoothness = 100;
    Color pathColor = Color::yellow;

    const std::vector<Ref<Transform>>& Waypoints() const { return waypointList.items; }
    // Whether the cache holds a route that can be queried (two nodes or more).
    bool HasRoute() const { return numPoints > 1 && distances.size() == static_cast<size_t>(numPoints) + 1; }

    void Awake() override;

    RoutePoint GetRoutePoint(float dist);
    Vector3 GetRoutePosition(float dist);
    static Vector3 CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float i);
    void CachePositionsAndDistances();
    // Fills the list from the direct children, sorted by name as text.
    void AddWaypointsFromChildren();

private:
    // Whether the table's distances never go down (no missing node broke the run), so a
    // query may halve its way to the node instead of walking from the first.
    bool distancesAscend_ = false;
};
