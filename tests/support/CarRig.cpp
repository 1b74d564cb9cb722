/*
 * Builds small scenes for tests: flat ground, a drivable car and a motorbike, plus a silent clip
 * and a recorder for played sounds. MakeRigCar and MakeRigBike create a root object with a body
 * and a controller, then hang wheels, lights and nitro below it through the shared helpers and
 * store them in the controller's fields. Mount points are relative to the root, so a rig can be
 * placed anywhere.
 */
#include "support/CarRig.h"

#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "vehicles/Wheels.h"

PITLANE_DEFINE_TYPE(ClipRecorder)

void ClipRecorder::Reflect(TypeBuilder<ClipRecorder>&) {}

// Notes the call instead of playing anything. A null clip is recorded with an empty name, so a
// test can check for that too.
void ClipRecorder::PlayClip(std::shared_ptr<AudioClip> clip, Vector3 position, float volume, float minDistance) {
    calls.push_back({clip ? clip->name() : "", position, volume, minDistance});
}

std::shared_ptr<AudioClip> TestClip(const std::string& name) {
    // 4410 silent samples at 44100 per second last 0.1 seconds.
    return AudioClip::Create(name, std::vector<float>(4410, 0.0f), 1, 44100);
}

GameObject* MakeFlatGround(std::shared_ptr<PhysicMaterial> material, float size) {
    GameObject* ground = GameObject::Create("Ground");
    // The box is 1 high and centred on its object, so lowering it by 0.5 puts the surface at
    // exactly y = 0.
    ground->transform()->SetPosition(Vector3(0, -0.5f, 0));
    auto* box = ground->AddComponent<BoxCollider>();
    box->SetSize(Vector3(size, 1, size));
    box->SetSharedMaterial(std::move(material));
    return ground;
}

namespace {

GameObject* Child(GameObject* parent, const std::string& name, const Vector3& local) {
    GameObject* object = GameObject::Create(name);
    object->transform()->SetParent(parent->transform(), false);
    // Set after the parent, so the position counts from the parent and not from the world origin.
    object->transform()->SetLocalPosition(local);
    return object;
}

WheelCollider* AddWheel(GameObject* root, const std::string& name, const Vector3& mount) {
    // The suffix keeps the collider's name apart from the visual wheel's: the car has both
    // "FLCollider" and "FL".
    GameObject* object = Child(root, name + "Collider", mount);
    auto* wheel = object->AddComponent<WheelCollider>();
    wheel->radius = 0.34f;
    wheel->suspensionDistance = 0.2f;
    object->AddComponent<Wheels>();
    return wheel;
}

// The particle system sits on a child, so the group can be handled as one object with its effects
// below it.
Ref<GameObject> NitroGroup(GameObject* root) {
    GameObject* group = Child(root, "Nitro", Vector3(0, 0.4f, -2.2f));
    Child(group, "Flame", Vector3::zero)->AddComponent<ParticleSystem>();
    return group;
}

}  // namespace

Car_Controller* MakeRigCar(const Vector3& position, float yaw) {
    GameObject* root = GameObject::Create("Car");
    root->transform()->SetPosition(position);
    root->transform()->SetRotation(Quaternion::Euler(0, yaw, 0));
    auto* box = Child(root, "Body", Vector3::zero)->AddComponent<BoxCollider>();
    // Raised so that the body spans y from 0.25 to 0.75 and does not reach down to the root's
    // origin.
    box->SetCenter(Vector3(0, 0.5f, 0));
    box->SetSize(Vector3(1.8f, 0.5f, 4.2f));
    root->AddComponent<Rigidbody>()->mass = 1200;

    auto* car = root->AddComponent<Car_Controller>();
    car->centerOfMass = Vector3(0, 0.3f, 0);
    // The four arrays below share this order. Index 2 is the rear left wheel in each of them, so a
    // change to one must be made in all.
    const char* names[4] = {"FL", "FR", "RL", "RR"};
    // Gives a track of 1.6 and a wheelbase of 2.7, with the wheels' centres inside the 1.8 wide
    // body.
    const Vector3 mounts[4] = {{-0.8f, 0.3f, 1.35f}, {0.8f, 0.3f, 1.35f}, {-0.8f, 0.3f, -1.35f}, {0.8f, 0.3f, -1.35f}};
    Ref<WheelCollider>* colliders[4] = {&car->FL_WheelCollider, &car->FR_WheelCollider, &car->RL_WheelCollider,
                                        &car->RR_WheelCollider};
    Ref<Transform>* visuals[4] = {&car->FL_Wheel, &car->FR_Wheel, &car->RL_Wheel, &car->RR_Wheel};
    for (int i = 0; i < 4; ++i) {
        *colliders[i] = AddWheel(root, names[i], mounts[i]);
        *visuals[i] = Child(root, names[i], mounts[i])->transform();
    }
    // z = -2.1 is the rear face of the 4.2 long body; the nitro group sits 0.1 behind it.
    car->brakelightGroup = Child(root, "BrakeLights", Vector3(0, 0.6f, -2.1f));
    car->nitroGroup = NitroGroup(root);
    return car;
}

Motorbike_Controller* MakeRigBike(const Vector3& position) {
    GameObject* root = GameObject::Create("Bike");
    root->transform()->SetPosition(position);
    auto* box = Child(root, "Frame", Vector3::zero)->AddComponent<BoxCollider>();
    // The frame spans y from 0.35 to 0.85, above the wheel mounts at 0.3.
    box->SetCenter(Vector3(0, 0.6f, 0));
    box->SetSize(Vector3(0.4f, 0.5f, 1.8f));
    root->AddComponent<Rigidbody>()->mass = 200;

    auto* bike = root->AddComponent<Motorbike_Controller>();
    bike->centerOfMass = Vector3(0, -0.2f, 0);  // low, as a racing bike needs against wheelies
    bike->frontWheelCollider = AddWheel(root, "Front", Vector3(0, 0.3f, 0.75f));
    bike->rearWheelCollider = AddWheel(root, "Rear", Vector3(0, 0.3f, -0.75f));
    // Each visual wheel starts at the same mount as its collider, 0.75 before or behind the root,
    // for a wheelbase of 1.5.
    bike->frontWheelTransform = Child(root, "FrontWheel", Vector3(0, 0.3f, 0.75f))->transform();
    bike->rearWheelTransform = Child(root, "RearWheel", Vector3(0, 0.3f, -0.75f))->transform();
    bike->chassis = Child(root, "Chassis", Vector3(0, 0.6f, 0));
    bike->handlebars = Child(root, "Handlebars", Vector3(0, 1, 0.6f));
    bike->brakelightGroup = Child(root, "BrakeLight", Vector3(0, 0.8f, -0.9f));
    bike->nitroGroup = NitroGroup(root);
    return bike;
}
