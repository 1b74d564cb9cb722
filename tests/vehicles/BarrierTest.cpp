#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "shell/GameData.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"
#include "support/EngineTest.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/OpponentControl.h"
#include "vehicles/PlayerControl.h"

namespace {

constexpr float kFrame = 1.0f / 50.0f;

// The garage's fastest car driven flat out into the barriers of the shipped tracks.
class BarrierTest : public EngineTest {
protected:
    // The race scene on `track` with that car, its driver and race bookkeeping off and the AI car parked
    // out of the way, so only the barriers act on it.
    Car_Controller* LoadTrack(int track) {
        EXPECT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
        GameManager* session = GameManager::Instance;
        GamePlayHandler* handler = GamePlayHandler::Instance;
        if (!session || !handler) return nullptr;
        session->track = track;
        session->AICount = 0;
        if (GameData* profile = handler->Profile()) profile->CharacterSelected = 4;
        for (int frame = 0; frame < 100 && !(RaceManager::instance && RaceManager::instance->playerCar); ++frame)
            Step(1, kFrame);
        RaceManager* race = RaceManager::instance;
        if (!race || !race->playerCar) return nullptr;
        for (Statistics* stats : Object::FindObjectsOfType<Statistics>()) {
            if (stats->gameObject() != race->playerCar.get()) {
                stats->gameObject()->SetActive(false);
                continue;
            }
            stats->SetEnabled(false);
            if (auto* input = stats->GetComponent<PlayerControl>()) input->SetEnabled(false);
            if (auto* ai = stats->GetComponent<OpponentControl>()) ai->SetEnabled(false);
        }
        return race->playerCar->GetComponent<Car_Controller>();
    }

    static WaypointCircuit* Route() {
        WaypointCircuit* route = nullptr;
        for (WaypointCircuit* c : Object::FindObjectsOfType<WaypointCircuit>()) route = c;
        return route;
    }

    // Route distances on straight, level road: a car aimed at the barrier there meets it head on.
    static std::vector<float> StraightSpots(WaypointCircuit* route, size_t count) {
        route->GetRoutePoint(0);
        std::vector<float> spots;
        for (float d = 0; d < route->Length && spots.size() < count; d += 53) {
            const Vector3 a = route->GetRoutePoint(d - 30).direction, b = route->GetRoutePoint(d + 30).direction;
            if (Vector3::Angle(a, b) <= 3 && std::abs(a.y) < 0.03f && std::abs(b.y) < 0.03f) spots.push_back(d);
        }
        return spots;
    }

    // The track surface right under the car (its own parts left out), or null over open ground.
    static const Transform* SurfaceUnder(Transform* car) {
        for (const RaycastHit& hit : Physics::RaycastAll(car->position() + Vector3::up * 3, Vector3::down, 50)) {
            if (hit.transform->IsChildOf(car)) continue;
            const std::string& name = hit.transform->gameObject()->name;
            const bool road = name == "Asphalt" || name == "Kerbs" || name.rfind("Verge", 0) == 0;
            return road ? hit.transform : nullptr;
        }
        return nullptr;
    }

    struct Outcome {
        bool leftTheRoad = false;  // over anything but road, kerb or verge
        float finalUp = 1;         // the car's up axis against the world's at the end
    };

    // From the road's centre `distance` along the route, `angle` degrees towards the barrier on `side`
    // (+1 right, -1 left), at top speed with the throttle held, for 1.5 s: long enough to hit, glance off
    // or stop, and come to rest on the wheels.
    Outcome HitBarrier(Car_Controller* car, WaypointCircuit* route, float distance, float side, float angle) {
        Outcome out;
        Transform* t = car->transform();
        Rigidbody* body = car->rigid.get();
        const RoutePoint point = route->GetRoutePoint(distance);
        const Vector3 forward = Vector3(point.direction.x, 0, point.direction.z).normalized();
        const Vector3 heading = Quaternion::AngleAxis(angle * side, Vector3::up) * forward;
        car->controllable = true;
        // Held in place at speed until the wheels roll with the road, as they would at top speed.
        for (int spinUp = 0; spinUp < 40; ++spinUp) {
            t->SetPosition(point.position + Vector3::up * 0.3f);
            t->SetRotation(Quaternion::LookRotation(heading, Vector3::up));
            body->SetVelocity(heading * (car->topSpeed / 3.6f));
            body->SetAngularVelocity(Vector3());
            car->motorInput = 1;
            Step(1, kFrame);
        }
        t->SetPosition(point.position + Vector3::up * 0.3f);
        t->SetRotation(Quaternion::LookRotation(heading, Vector3::up));
        body->SetVelocity(heading * (car->topSpeed / 3.6f));
        body->SetAngularVelocity(Vector3());
        for (float time = 0; time < 1.5f; time += kFrame) {
            car->motorInput = 1;
            car->brakeInput = car->steerInput = 0;
            Step(1, kFrame);
            if (!SurfaceUnder(t)) out.leftTheRoad = true;
        }
        out.finalUp = t->up().y;
        return out;
    }
};

TEST_F(BarrierTest, BarriersHoldACarAtTopSpeedOnEveryTrack) {
    for (int track = 0; track < 5; ++track) {
        Car_Controller* car = LoadTrack(track);
        ASSERT_NE(car, nullptr) << "track " << track;
        ASSERT_GT(car->topSpeed, 210) << "the fastest car of the garage";
        WaypointCircuit* route = Route();
        ASSERT_NE(route, nullptr);
        const std::vector<float> spots = StraightSpots(route, 8);
        ASSERT_GE(spots.size(), 3u) << "track " << track;
        for (float distance : spots)
            for (float side : {-1.0f, 1.0f})
                for (float angle : {25.0f, 45.0f, 80.0f}) {
                    const Outcome o = HitBarrier(car, route, distance, side, angle);
                    const std::string where = "track " + std::to_string(track) + " at " +
                                              std::to_string(static_cast<int>(distance)) + " m, side " +
                                              std::to_string(static_cast<int>(side)) + ", " +
                                              std::to_string(static_cast<int>(angle)) + " degrees";
                    EXPECT_FALSE(o.leftTheRoad) << where << ": through or over the barrier";
                    EXPECT_GT(o.finalUp, 0.7f) << where << ": not back on its wheels";
                }
    }
}

// A respawned racer passes through other racers for a while, but never through the barriers.
TEST_F(BarrierTest, BarriersHoldARacerThatPassesThroughOthers) {
    for (int track = 0; track < 5; ++track) {
        Car_Controller* car = LoadTrack(track);
        ASSERT_NE(car, nullptr) << "track " << track;
        RaceManager* race = RaceManager::instance;
        race->ChangeLayer(car->transform(), "IgnoreCollision");
        const auto colliders = car->gameObject()->GetComponentsInChildren<Collider>(true);
        ASSERT_FALSE(colliders.empty());
        for (Collider* collider : colliders)
            ASSERT_EQ(collider->gameObject()->layer, LayerMask::NameToLayer("IgnoreCollision"));
        WaypointCircuit* route = Route();
        ASSERT_NE(route, nullptr);
        const std::vector<float> spots = StraightSpots(route, 2);
        ASSERT_FALSE(spots.empty()) << "track " << track;
        for (float side : {-1.0f, 1.0f}) {
            const Outcome o = HitBarrier(car, route, spots.front(), side, 45);
            EXPECT_FALSE(o.leftTheRoad) << "track " << track << ", side " << side << ": through the barrier";
            EXPECT_GT(o.finalUp, 0.7f) << "track " << track << ", side " << side;
        }
        // Still standing on the road the whole time: its wheels and the track's rays see the surface.
        EXPECT_NE(SurfaceUnder(car->transform()), nullptr) << "track " << track;
    }
}

}  // namespace
