/*
 * Builds the scene the AI tests share: vehicle controllers that are mere data, a racer that stays
 * where it is put, and obstacles and volumes for it to sense. SetUp makes the controllers, and
 * MakeDriver then wires the AI to the car by hand. AimAt moves the target made by MakeDriver, so
 * it must be called after it.
 */
#include "OpponentFixture.h"

#include "platform/core/Quaternion.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "support/RaceFixture.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

void OpponentTest::SetUp() {
    EngineTest::SetUp();
    controllers = GameObject::Create("Controllers");
    controllers->SetActive(false);
    car = controllers->AddComponent<Car_Controller>();
    bike = controllers->AddComponent<Motorbike_Controller>();
    // The AI copies its own top speed from its controller, so tests can expect 100 from a free
    // road.
    car->topSpeed = bike->topSpeed = 100;
}

// Overwrites racer, stats, target and ai on each call; tests that loop must destroy the old
// objects themselves.
OpponentControl* OpponentTest::MakeDriver(AiDifficulty difficulty) {
    racer = GameObject::Create("AI");
    // A body and a box of its own, which the sensors must not see.
    auto* body = racer->AddComponent<Rigidbody>();
    // Kinematic and without gravity, the racer moves only when a test or a respawn sets its
    // position.
    body->SetIsKinematic(true);
    body->useGravity = false;
    racer->AddComponent<BoxCollider>()->SetSize(Vector3(2, 1.5f, 4));
    stats = racer->AddComponent<Statistics>();
    stats->SetEnabled(false);  // only its fields are read
    target = GameObject::Create("Target");
    AimAt(Vector3(0, 0, 20));
    stats->target = target->transform();

    ai = racer->AddComponent<OpponentControl>();
    ai->difficulty = difficulty;
    ai->randomBehaviour = false;
    ai->maxWanderDistance = 0;
    ai->car_controller = car;
    ai->bike_controller = nullptr;
    return ai;
}

GameObject* OpponentTest::MakeObstacle(const std::string& name, const Vector3& position, bool isRacer) {
    GameObject* object = GameObject::Create(name);
    object->transform()->SetPosition(position);
    GameObject* shell = GameObject::Create(name + "Body");
    // The collider sits on a child while Statistics sits on the root, so a sensor hit has to be
    // traced up to the racer. With false the shell takes its place relative to the parent, which
    // puts it at `position`.
    shell->transform()->SetParent(object->transform(), false);
    shell->AddComponent<BoxCollider>()->SetSize(Vector3(2, 1.5f, 4));
    if (isRacer) {
        // Racers are bodies: the AI looks for them every frame, the still track less often.
        auto* body = object->AddComponent<Rigidbody>();
        body->SetIsKinematic(true);
        body->useGravity = false;
        object->AddComponent<Statistics>()->SetEnabled(false);
    }
    return object;
}

RaceManager* OpponentTest::MakeRace() { return MakeStartedRace(); }

GameObject* OpponentTest::MakeVolume(const std::string& name, const Vector3& position, const std::string& tag) {
    GameObject* object = GameObject::Create(name);
    object->tag = tag;
    object->transform()->SetPosition(position);
    auto* box = object->AddComponent<BoxCollider>();
    // A volume placed at z = 30 reaches from 25 to 35.
    box->SetSize(Vector3(10, 4, 10));
    box->SetIsTrigger(true);
    return object;
}

void OpponentTest::AimAt(const Vector3& position, float yaw) {
    target->transform()->SetPositionAndRotation(position, Quaternion::Euler(0, yaw, 0));
}
