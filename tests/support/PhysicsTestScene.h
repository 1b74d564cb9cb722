#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"

// Counts every trigger and collision callback it hears.
class ContactListener : public Behaviour {
    PITLANE_OBJECT(ContactListener, Behaviour)
public:
    int enters = 0, stays = 0, exits = 0;
    std::vector<std::string> journal;  // "enter:<other object name>", ...
    std::vector<Collision> collisions;

    void OnTriggerEnter(Collider* other) override;
    void OnTriggerStay(Collider* other) override;
    void OnTriggerExit(Collider* other) override;
    void OnCollisionEnter(const Collision& collision) override;
};

constexpr int kTrackLayer = 9;
constexpr int kIgnoreCollisionLayer = 8;

// A flat static box whose top face is at `top`.
BoxCollider* MakeGround(std::shared_ptr<PhysicMaterial> material, float top = 0, int layer = kTrackLayer,
                        const Vector3& center = Vector3::zero, const Vector3& size = Vector3(2000, 1, 2000));

GameObject* MakeBox(const std::string& name, const Vector3& position, const Vector3& size, float mass);

// A static mesh "Ground" of columns x rows cells 2 m square, from the origin along +x and +z, rising
// by `riseX` and `riseZ` a cell.
GameObject* SlopedGrid(int columns, int rows, float riseX, float riseZ);

// The reference car: 1,200 kg, a 1.8 x 0.5 x 4.2 m body, four wheels of
// radius 0.34 and mass 50 with 25,000 N/m springs and 2,000 N s/m dampers,
// the centre of mass 0.3 m above the wheel mounts.
struct TestCar {
    GameObject* root = nullptr;
    Rigidbody* body = nullptr;
    WheelCollider* wheels[4] = {};  // FL, FR, RL, RR

    WheelCollider* frontLeft() const { return wheels[0]; }
    WheelCollider* rearLeft() const { return wheels[2]; }
    void SetMotor(float torque) const;      // rear wheels
    void SetBrake(float torque) const;      // all wheels
    void SetHandbrake(float torque) const;  // rear wheels
    void SetSteer(float degrees) const;     // front wheels
    float forwardSpeed() const;             // m/s along the car's forward axis
};
TestCar MakeCar(const Vector3& position, float yaw = 0);

// The reference motorbike: 200 kg, two wheels, roll frozen.
struct TestBike {
    GameObject* root = nullptr;
    Rigidbody* body = nullptr;
    WheelCollider* front = nullptr;
    WheelCollider* rear = nullptr;
};
TestBike MakeBike(const Vector3& position);

std::shared_ptr<PhysicMaterial> Asphalt();
std::shared_ptr<PhysicMaterial> Grass();

// Registers the test component types with scene files.
void RegisterPhysicsTestTypes();
