#include "shell/GarageCarModel.h"

#include <vector>

#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

PITLANE_DEFINE_TYPE(GarageCarModel)

void GarageCarModel::Reflect(TypeBuilder<GarageCarModel>& type) {
    type.Field("car", &GarageCarModel::car).Field("degreesPerSecond", &GarageCarModel::degreesPerSecond);
}

void GarageCarModel::Awake() {
    if (!car) return;
    // The copy wakes inside a switched-off holder, so the car's own behaviours are off before they ever run;
    // what the prefab builds for its looks (meshes, materials) it builds on waking all the same.
    GameObject* holder = GameObject::Create("Model");
    holder->SetActive(false);
    holder->transform()->SetParent(transform(), false);
    GameObject* copy = Object::Instantiate(car.get(), holder->transform());
    copy->tag = "Untagged";
    copy->transform()->SetLocalPosition(Vector3::zero);
    copy->transform()->SetLocalRotation(Quaternion::identity);
    for (Rigidbody* body : copy->GetComponentsInChildren<Rigidbody>(true)) body->SetIsKinematic(true);
    for (Behaviour* behaviour : copy->GetComponentsInChildren<Behaviour>(true))
        if (!dynamic_cast<Renderer*>(behaviour)) behaviour->SetEnabled(false);
    holder->SetActive(true);
    model_ = copy;
}

void GarageCarModel::Update() { transform()->Rotate(Vector3(0, degreesPerSecond * Time::deltaTime, 0)); }
