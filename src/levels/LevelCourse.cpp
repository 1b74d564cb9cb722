/*
 * Lets a level's car follow a waypoint route. DriveWithAI sets the car up, Update looks for the
 * route and then has ProgressTracker move a separate target object along it, and Respawn puts the
 * car back at its progressDistance. Until circuit is found, Target gives null, Started gives false
 * and Respawn does nothing.
 */
#include "levels/LevelCourse.h"

#include <cmath>

#include "platform/core/Quaternion.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "race/ProgressTracker.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/OpponentControl.h"
#include "vehicles/PlayerControl.h"

PITLANE_DEFINE_TYPE(LevelCourse)

void LevelCourse::Reflect(TypeBuilder<LevelCourse>& type) {
    type.Field("lookAheadForTargetOffset", &LevelCourse::lookAheadForTargetOffset)
        .Field("lookAheadForTargetFactor", &LevelCourse::lookAheadForTargetFactor)
        .Field("lookAheadForSpeedOffset", &LevelCourse::lookAheadForSpeedOffset)
        .Field("lookAheadForSpeedFactor", &LevelCourse::lookAheadForSpeedFactor)
        .Field("progressDistance", &LevelCourse::progressDistance)
        .Field("speed", &LevelCourse::speed)
        .Field("respawns", &LevelCourse::respawns);
}

void LevelCourse::Awake() {
    target_ = GameObject::Create(gameObject()->name + " Level Course")->transform();
    // Covers a car that already has its OpponentControl; DriveWithAI sets the same link itself for
    // one added later.
    if (auto* ai = GetComponent<OpponentControl>()) ai->course = this;
}

void LevelCourse::OnDestroy() {
    // The target was never parented to the car, so it has to be destroyed separately.
    if (target_) Object::Destroy(target_->gameObject());
}

// The object exists from Awake on, but it is held back until there is a route to place it on.
Transform* LevelCourse::Target() const { return circuit ? target_.get() : nullptr; }

bool LevelCourse::Started() const {
    if (!circuit) return false;
    if (auto* car = GetComponent<Car_Controller>()) return car->controllable;
    if (auto* bike = GetComponent<Motorbike_Controller>()) return bike->controllable;
    return false;
}

// Takes the first active "Path" object that has a usable route, and returns false when there is
// none, so Update tries again next frame.
bool LevelCourse::FindRoute() {
    for (GameObject* path : GameObject::FindGameObjectsWithTag("Path")) {
        if (!path->activeInHierarchy()) continue;
        auto* route = path->GetComponent<WaypointCircuit>();
        if (!route || !route->HasRoute()) continue;
        circuit = route;
        break;
    }
    if (!circuit) return false;
    // A level's start point lies anywhere on the route: start from the nearest stretch, which the
    // progress step below then follows. Metre steps are fine enough for it to settle at once.
    circuit->GetRoutePoint(0);
    const Vector3 at = transform()->position();
    float best = INFINITY;
    for (float d = 0; d < circuit->Length; d += 1) {
        // Squared distances are enough for comparing. The nearest point wins by straight line
        // alone, and on a tie the earlier one is kept.
        const float gap = (circuit->GetRoutePoint(d).position - at).sqrMagnitude();
        if (gap < best) {
            best = gap;
            progressDistance = d;
        }
    }
    // Gives the first FollowRoute step a real previous position to start from.
    lastPosition_ = at;
    return true;
}

void LevelCourse::Update() {
    // The level switches its track on after the cars wake.
    if (!circuit && !FindRoute()) return;
    if (!target_) return;
    // The look-ahead values are passed by position, the target pair before the speed pair, so
    // their order matters.
    ProgressTracker::FollowRoute(
        *circuit,
        {lookAheadForTargetOffset, lookAheadForTargetFactor, lookAheadForSpeedOffset, lookAheadForSpeedFactor},
        transform()->position(), Time::deltaTime, *target_, speed, progressDistance, progressPoint, lastPosition_);
}

void LevelCourse::Respawn() {
    if (!circuit) return;
    ++respawns;
    // Without this the car would carry its old speed and spin into the new place.
    if (auto* body = GetComponent<Rigidbody>()) {
        body->SetVelocity(Vector3::zero);
        body->SetAngularVelocity(Vector3::zero);
    }
    const RoutePoint at = circuit->GetRoutePoint(progressDistance);
    // Set down 0.3 above the route point, facing along the route.
    transform()->SetPositionAndRotation(at.position + Vector3(0, 0.3f, 0), Quaternion::LookRotation(at.direction));
    // Otherwise the next FollowRoute step would be given the jump as if it had been driven in one
    // frame.
    lastPosition_ = transform()->position();
}

// Can be called again on the same car, since components already there are reused. A null car or
// one without Statistics is left unchanged and gives null.
LevelCourse* LevelCourse::DriveWithAI(GameObject* car, AiDifficulty difficulty) {
    if (!car || !car->GetComponent<Statistics>()) return nullptr;
    auto* ai = car->GetComponent<OpponentControl>();
    if (!ai) ai = car->AddComponent<OpponentControl>();
    auto* course = car->GetComponent<LevelCourse>();
    if (!course) course = car->AddComponent<LevelCourse>();
    ai->course = course;
    // The player's input is switched off so that it does not drive the car alongside the AI.
    if (auto* input = car->GetComponent<PlayerControl>()) input->SetEnabled(false);
    ai->difficulty = difficulty;
    ai->SetEnabled(true);
    return course;
}
