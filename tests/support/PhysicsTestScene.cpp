/*
 * Builds small physics scenes from code: flat and sloped grounds, loose boxes, and a reference car
 * and motorbike. Both vehicles have the same shape, a Rigidbody on the root with the body collider
 * and the wheels on child objects. The TestCar methods then write torques and angles straight to
 * the wheel colliders, relying on the wheel order that MakeCar sets. ContactListener records which
 * contacts happened and in what order.
 */
#include "support/PhysicsTestScene.h"

#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/Transform.h"

PITLANE_DEFINE_TYPE(ContactListener)
void ContactListener::Reflect(TypeBuilder<ContactListener>&) {}

void ContactListener::OnTriggerEnter(Collider* other) {
    ++enters;
    journal.push_back("enter:" + other->gameObject()->name);
}
// Stays are counted but kept out of the journal, so it lists only enters, exits and collisions in
// the order they came.
void ContactListener::OnTriggerStay(Collider*) { ++stays; }
void ContactListener::OnTriggerExit(Collider* other) {
    ++exits;
    journal.push_back("exit:" + other->gameObject()->name);
}
void ContactListener::OnCollisionEnter(const Collision& collision) {
    collisions.push_back(collision);
    journal.push_back("collision:" + collision.gameObject->name);
}

void RegisterPhysicsTestTypes() { RegisterType<ContactListener>(); }

std::shared_ptr<PhysicMaterial> Asphalt() { return PhysicMaterial::Create("asphalt", 1.0f, 1.0f, 0); }
std::shared_ptr<PhysicMaterial> Grass() { return PhysicMaterial::Create("grass", 0.4f, 0.4f, 0); }

BoxCollider* MakeGround(std::shared_ptr<PhysicMaterial> material, float top, int layer, const Vector3& center,
                        const Vector3& size) {
    GameObject* ground = GameObject::Create("Ground");
    ground->layer = layer;
    // The box is centred on its object, so the centre goes half a height below `top`: with top 0
    // and a height of 1 it sits at y = -0.5. The y of `center` is ignored.
    ground->transform()->SetPosition(Vector3(center.x, top - size.y * 0.5f, center.z));
    auto* box = ground->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetSharedMaterial(std::move(material));
    return box;
}

GameObject* SlopedGrid(int columns, int rows, float riseX, float riseZ) {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    // One more vertex than cells each way, stored row by row along x, which the index arithmetic
    // below relies on.
    for (int z = 0; z <= rows; ++z)
        for (int x = 0; x <= columns; ++x) vertices.emplace_back(2.0f * x, riseX * x + riseZ * z, 2.0f * z);
    for (int z = 0; z < rows; ++z)
        for (int x = 0; x < columns; ++x) {
            // `a` is the cell's corner nearest the origin. With 3 columns, the cell x = 2, z = 1
            // has a = 1 * 4 + 2 = 6 and gives the triangles 6, 10, 7 and 7, 10, 11. Both wind the
            // same way, so the whole surface faces up.
            int a = z * (columns + 1) + x;
            triangles.insert(triangles.end(), {a, a + columns + 1, a + 1, a + 1, a + columns + 1, a + columns + 2});
        }
    GameObject* ground = GameObject::Create("Ground");
    ground->AddComponent<MeshCollider>()->SetMesh(vertices, triangles);
    return ground;
}

GameObject* MakeBox(const std::string& name, const Vector3& position, const Vector3& size, float mass) {
    GameObject* object = GameObject::Create(name);
    object->transform()->SetPosition(position);
    object->AddComponent<BoxCollider>()->SetSize(size);
    object->AddComponent<Rigidbody>()->mass = mass;
    return object;
}

namespace {

WheelCollider* AddWheel(GameObject* root, const std::string& name, const Vector3& mount, float mass, float spring,
                        float damper) {
    GameObject* object = GameObject::Create(name);
    // Parented first and placed in local space after, so `mount` is measured from the root and
    // turns with its yaw.
    object->transform()->SetParent(root->transform(), false);
    object->transform()->SetLocalPosition(mount);
    auto* wheel = object->AddComponent<WheelCollider>();
    wheel->radius = 0.34f;
    wheel->mass = mass;
    wheel->suspensionDistance = 0.2f;
    wheel->suspensionSpring = JointSpring{spring, damper, 0.5f};
    return wheel;
}

}  // namespace

TestCar MakeCar(const Vector3& position, float yaw) {
    TestCar car;
    car.root = GameObject::Create("Car");
    car.root->transform()->SetPosition(position);
    car.root->transform()->SetRotation(Quaternion::Euler(0, yaw, 0));
    GameObject* shell = GameObject::Create("Body");
    shell->transform()->SetParent(car.root->transform(), false);
    auto* box = shell->AddComponent<BoxCollider>();
    // Centred at 0.5 with a height of 0.5, the body spans y 0.25 to 0.75 above the root's origin.
    box->SetCenter(Vector3(0, 0.5f, 0));
    box->SetSize(Vector3(1.8f, 0.5f, 4.2f));
    car.body = car.root->AddComponent<Rigidbody>();
    car.body->mass = 1200;
    car.body->drag = 0.01f;
    car.body->angularDrag = 0;
    // The same height above the root's origin as the wheel mounts below.
    car.body->SetCenterOfMass(Vector3(0, 0.3f, 0));
    const char* names[4] = {"FL", "FR", "RL", "RR"};
    const Vector3 mounts[4] = {{-0.8f, 0.3f, 1.35f}, {0.8f, 0.3f, 1.35f}, {-0.8f, 0.3f, -1.35f}, {0.8f, 0.3f, -1.35f}};
    // The order front left, front right, rear left, rear right is fixed: the setters pick front
    // and rear wheels by index.
    for (int i = 0; i < 4; ++i) car.wheels[i] = AddWheel(car.root, names[i], mounts[i], 50, 25000, 2000);
    return car;
}

void TestCar::SetMotor(float torque) const {
    wheels[2]->motorTorque = torque;
    wheels[3]->motorTorque = torque;
}
void TestCar::SetBrake(float torque) const {
    for (WheelCollider* wheel : wheels) wheel->brakeTorque = torque;
}
// Writes the same brakeTorque as SetBrake, so on the rear wheels the later call wins: SetBrake(0)
// also releases the handbrake.
void TestCar::SetHandbrake(float torque) const {
    wheels[2]->brakeTorque = torque;
    wheels[3]->brakeTorque = torque;
}
void TestCar::SetSteer(float degrees) const {
    wheels[0]->steerAngle = degrees;
    wheels[1]->steerAngle = degrees;
}
// The velocity projected on the forward axis: negative in reverse, and a pure sideways slide reads
// 0.
float TestCar::forwardSpeed() const { return Vector3::Dot(body->velocity(), root->transform()->forward()); }

TestBike MakeBike(const Vector3& position) {
    TestBike bike;
    bike.root = GameObject::Create("Bike");
    bike.root->transform()->SetPosition(position);
    GameObject* frame = GameObject::Create("Frame");
    frame->transform()->SetParent(bike.root->transform(), false);
    auto* box = frame->AddComponent<BoxCollider>();
    box->SetCenter(Vector3(0, 0.6f, 0));
    box->SetSize(Vector3(0.4f, 0.5f, 1.8f));
    bike.body = bike.root->AddComponent<Rigidbody>();
    bike.body->mass = 200;
    bike.body->drag = 0.01f;
    bike.body->angularDrag = 0;
    bike.body->maxAngularVelocity = 2;
    // Both wheels sit at x = 0, so nothing else would hold the bike upright against rolling over.
    bike.body->constraints = RigidbodyConstraints::FreezeRotationZ;
    bike.body->SetCenterOfMass(Vector3(0, 0.35f, 0));
    bike.front = AddWheel(bike.root, "Front", Vector3(0, 0.3f, 0.75f), 150, 60000, 4500);
    bike.rear = AddWheel(bike.root, "Rear", Vector3(0, 0.3f, -0.75f), 150, 60000, 4500);
    return bike;
}
