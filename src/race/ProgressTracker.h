#pragma once

#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "race/RoutePoint.h"

class Statistics;
class WaypointCircuit;

// A racer's distance along the route. It keeps a look-ahead target point in
// front of the racer, which the AI steers at and the statistics pass nodes
// with, and turns the distance into the race completion the standings sort by.
class ProgressTracker : public Behaviour {
    PITLANE_OBJECT(ProgressTracker, Behaviour)
public:
    Ref<WaypointCircuit> circuit;
    float lookAheadForTargetOffset = 20;
    float lookAheadForTargetFactor = 0.1f;
    float lookAheadForSpeedOffset = 20;
    float lookAheadForSpeedFactor = 0.5f;
    Ref<Transform> target;
    Ref<Statistics> _statistics;
    float progressDistance = 0;  // grows across laps, never wraps
    float raceCompletion = 0;    // percent of the whole race, two decimals
    Vector3 lastPosition;
    float speed = 0;
    RoutePoint progressPoint;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // One frame of following a route from `position`: the smoothed speed, the look-ahead `target` (placed a
    // speed-scaled distance ahead, turned to the heading further on) and the own distance and point along the
    // route, nudged towards where the racer really is. A level's course follows its route the same way.
    struct LookAhead {
        float targetOffset, targetFactor, speedOffset, speedFactor;
    };
    static void FollowRoute(WaypointCircuit& circuit, const LookAhead& ahead, const Vector3& position, float dt,
                            Transform& target, float& speed, float& progressDistance, RoutePoint& progressPoint,
                            Vector3& lastPosition);
};
