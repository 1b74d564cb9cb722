/*
 * Follows a racer along the circuit and measures how much of the race is done. Awake creates the
 * target object and shares it with the racer's Statistics; each Update passes the tracker's own
 * fields by reference to FollowRoute, which moves the target and corrects the distance, and then
 * turns that distance into a percentage. The target is an object of its own, so OnDestroy has to
 * remove it.
 */
#include "race/ProgressTracker.h"

#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"

PITLANE_DEFINE_TYPE(ProgressTracker)

void ProgressTracker::Reflect(TypeBuilder<ProgressTracker>& type) {
    type.Field("lookAheadForTargetOffset", &ProgressTracker::lookAheadForTargetOffset)
        .Field("lookAheadForTargetFactor", &ProgressTracker::lookAheadForTargetFactor)
        .Field("lookAheadForSpeedOffset", &ProgressTracker::lookAheadForSpeedOffset)
        .Field("lookAheadForSpeedFactor", &ProgressTracker::lookAheadForSpeedFactor)
        .Field("progressDistance", &ProgressTracker::progressDistance)
        .Field("raceCompletion", &ProgressTracker::raceCompletion)
        .Field("lastPosition", &ProgressTracker::lastPosition)
        .Field("speed", &ProgressTracker::speed);
}

void ProgressTracker::Awake() {
    target = GameObject::Create("pt")->transform();
    circuit = Object::FindObjectOfType<WaypointCircuit>();
    _statistics = GetComponent<Statistics>();
    if (_statistics) _statistics->target = target;
}

void ProgressTracker::Start() {
    // Read here and not in Awake, because the race controller assigns names after it has created
    // the racers.
    if (target && _statistics) target->gameObject()->name = _statistics->racerDetails.racerName + " Progress Tracker";
}

void ProgressTracker::FollowRoute(WaypointCircuit& circuit, const LookAhead& ahead, const Vector3& position, float dt,
                                  Transform& target, float& speed, float& progressDistance, RoutePoint& progressPoint,
                                  Vector3& lastPosition) {
    // The frame time is also the blend weight: at 0.02 s the speed moves 2% of the way to the
    // measured one. A frame of zero length is skipped, as it would divide by zero.
    if (dt > 0) speed = Mathf::Lerp(speed, (lastPosition - position).magnitude() / dt, dt);
    // With the default offsets and factors and a speed of 30, the target sits 20 + 0.1 * 30 = 23
    // ahead and takes its heading from 20 + 0.5 * 30 = 35 ahead.
    target.SetPosition(
        circuit.GetRoutePoint(progressDistance + ahead.targetOffset + ahead.targetFactor * speed).position);
    target.SetRotation(Quaternion::LookRotation(
        circuit.GetRoutePoint(progressDistance + ahead.speedOffset + ahead.speedFactor * speed).direction));

    progressPoint = circuit.GetRoutePoint(progressDistance);
    const Vector3 delta = progressPoint.position - position;
    const float along = Vector3::Dot(delta, progressPoint.direction);
    // A negative value means the racer has passed its route point, so the distance grows by half
    // the gap: 4 past adds 2. More than 5 short of the point takes half the gap back, and anything
    // between leaves the distance alone.
    if (along < 0) progressDistance += delta.magnitude() * 0.5f;
    if (along > 5) progressDistance -= delta.magnitude() * 0.5f;
    // Stored last, since the speed above needs the previous frame's position.
    lastPosition = position;
}

void ProgressTracker::Update() {
    RaceManager* race = RaceManager::instance;
    if (!race || !circuit || !circuit->HasRoute() || !target) return;
    FollowRoute(*circuit,
                {lookAheadForTargetOffset, lookAheadForTargetFactor, lookAheadForSpeedOffset, lookAheadForSpeedFactor},
                transform()->position(), Time::deltaTime, *target, speed, progressDistance, progressPoint,
                lastPosition);

    if (_statistics && _statistics->finishedRace) {
        raceCompletion = 100;
    } else if (!_statistics || !_statistics->knockedOut) {
        // On a route of 1000 with 3 laps, a distance of 1500 gives 50. A knocked-out racer skips
        // this and keeps its last value.
        float whole = circuit->Length * static_cast<float>(race->totalLaps);
        raceCompletion = whole > 0 ? progressDistance / whole * 100 : 0;
    }
    // Rounds to two decimals: 33.3333 becomes 3333 and then 33.33.
    raceCompletion = static_cast<float>(Mathf::RoundToInt(raceCompletion * 100)) / 100;
}

void ProgressTracker::OnDestroy() {
    if (target) Object::Destroy(target->gameObject());
}
