/*
 * Steers and paces a car along a closed chain of waypoints, one physics step at a time. A step
 * needs a car and a route, sits out the start delay, moves next_ past waypoints already reached,
 * steers at a point further along and sets throttle or brake from the bend ahead. The helpers
 * share next_, the index of the waypoint being approached, and PointAhead and BendAhead need a
 * non-empty route.
 */
#include "levels/LevelDriver.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "vehicles/Car_Controller.h"

PITLANE_DEFINE_TYPE(LevelDriver)

void LevelDriver::Reflect(TypeBuilder<LevelDriver>& type) {
    type.Field("maxSpeed", &LevelDriver::maxSpeed)
        .Field("cornerSpeed", &LevelDriver::cornerSpeed)
        .Field("lookAhead", &LevelDriver::lookAhead)
        .Field("laneOffset", &LevelDriver::laneOffset)
        .Field("startDelay", &LevelDriver::startDelay);
}

// Without a controller car_ stays null, which makes FixedUpdate return at once.
void LevelDriver::Start() {
    car_ = GetComponent<Car_Controller>();
    if (!car_) {
        Log::Warning("LevelDriver: '" + gameObject()->name + "' has no car controller to drive.");
        return;
    }
    car_->controllable = true;
}

void LevelDriver::FindRoute() {
    route_.clear();
    // The first tagged object supplies the whole route: its children, in child order, are the
    // waypoints.
    for (GameObject* path : GameObject::FindGameObjectsWithTag("Path")) {
        Transform* nodes = path->transform();
        for (size_t k = 0; k < nodes->childCount(); ++k) route_.push_back(nodes->GetChild(k));
        break;
    }
    if (route_.empty()) return;
    // Set off towards the nearest waypoint that lies ahead of the car.
    const Vector3 at = transform()->position();
    float best = INFINITY;
    for (size_t k = 0; k < route_.size(); ++k) {
        Vector3 to = route_[k]->position() - at;
        // Waypoints behind or exactly beside the car are passed over. If none lies ahead, next_
        // keeps its value.
        if (Vector3::Dot(to, transform()->forward()) <= 0) continue;
        if (to.magnitude() < best) {
            best = to.magnitude();
            next_ = k;
        }
    }
}

Vector3 LevelDriver::PointAhead(float distance) const {
    size_t k = next_;
    Vector3 from = transform()->position();
    for (size_t steps = 0; steps < route_.size(); ++steps) {
        Vector3 to = route_[k]->position();
        float length = Vector3::Distance(from, to);
        // Walks the route until the distance is used up: for 20 m with the first waypoint 8 m
        // away, the point lies 12 m into the next segment. The floor of 0.001 avoids dividing by
        // zero.
        if (length >= distance) return from + (to - from) * (distance / std::max(length, 0.001f));
        distance -= length;
        from = to;
        k = (k + 1) % route_.size();
    }
    // The whole route is shorter than the distance, so the last waypoint reached is returned.
    return from;
}

// How far the route turns over the next stretch, in degrees.
float LevelDriver::BendAhead() const {
    const size_t n = route_.size();
    Vector3 a = route_[(next_ + 1) % n]->position() - route_[next_]->position();
    float bend = 0;
    // Five later segments are compared with the first one, not with their neighbours, so gradual
    // bends add up: three turns of 20 degrees the same way count as 60. Heights are dropped so
    // that slopes don't count.
    for (size_t k = 2; k <= 6; ++k) {
        Vector3 b = route_[(next_ + k) % n]->position() - route_[(next_ + k - 1) % n]->position();
        a.y = b.y = 0;
        bend = std::max(bend, Vector3::Angle(a, b));
    }
    return bend;
}

void LevelDriver::FixedUpdate() {
    if (!car_) return;
    // The track builds its route when it is switched on, which may come after this car starts.
    if (route_.empty()) FindRoute();
    if (route_.empty()) return;
    if (waited_ < startDelay) {
        waited_ += Time::deltaTime;
        car_->motorInput = 0;
        car_->brakeInput = 1;
        return;
    }
    const Vector3 at = transform()->position();
    // Skips waypoints within 6 m or already behind along the route; the guard ends the search
    // after one lap.
    for (size_t guard = 0; guard < route_.size(); ++guard) {
        const size_t n = route_.size();
        Vector3 along = route_[(next_ + 1) % n]->position() - route_[next_]->position();
        Vector3 to = route_[next_]->position() - at;
        if (to.magnitude() > 6 && Vector3::Dot(to, along) > 0) break;
        next_ = (next_ + 1) % n;
    }
    const size_t n = route_.size();
    Vector3 along = (route_[(next_ + 1) % n]->position() - route_[next_]->position()).normalized();
    Vector3 right = Vector3::Cross(Vector3::up, along).normalized();
    // The point moves further out with speed: at 100 the default look-ahead is 14 + 8 = 22 m.
    Vector3 target = PointAhead(lookAhead + car_->currentSpeed * 0.08f) + right * laneOffset;
    Vector3 local = transform()->InverseTransformPoint(target);
    const float angle = std::atan2(local.x, local.z) * Mathf::Rad2Deg;
    // Steering is a share of full lock: 15 degrees off with a 30-degree limit gives 0.5.
    car_->steerInput = Mathf::Clamp(angle / std::max(car_->maxSteerAngle, 1.0f), -1.0f, 1.0f);

    // With the default fields a straight allows 120, a 45-degree bend 93, and 90 degrees or more
    // 66.
    const float bend = Mathf::Clamp01(BendAhead() / 90);
    const float wanted = maxSpeed * Mathf::Lerp(1, cornerSpeed, bend);
    if (car_->currentSpeed < wanted) {
        car_->motorInput = 1;
        car_->brakeInput = 0;
    } else if (car_->currentSpeed > wanted + 8) {
        car_->motorInput = 0;
        car_->brakeInput = 0.6f;
    } else {
        // Up to 8 above the wanted speed a light throttle is held, so the car doesn't flip between
        // full power and braking.
        car_->motorInput = 0.2f;
        car_->brakeInput = 0;
    }
}
