#include "content/ChaseCamera.h"

#include <cmath>

#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"

PITLANE_DEFINE_TYPE(ChaseCamera)

void ChaseCamera::Reflect(TypeBuilder<ChaseCamera>& type) {
    type.Field("target", &ChaseCamera::target)
        .Field("distance", &ChaseCamera::distance)
        .Field("height", &ChaseCamera::height)
        .Field("lookHeight", &ChaseCamera::lookHeight)
        .Field("followRate", &ChaseCamera::followRate)
        .Method("Snap", &ChaseCamera::Snap);
}

namespace {

Vector3 RestingSpot(const Transform& target, float distance, float height) {
    Vector3 back = target.forward();
    back.y = 0;
    back = back.sqrMagnitude() > 1e-6f ? back.normalized() : Vector3::forward;
    return target.position() - back * distance + Vector3::up * height;
}

}  // namespace

void ChaseCamera::Snap() {
    if (!target)
        if (GameObject* player = GameObject::FindWithTag("Player")) target = player->transform();
    if (!target) return;
    transform()->SetPosition(RestingSpot(*target, distance, height));
    transform()->LookAt(target->position() + Vector3::up * lookHeight);
}

void ChaseCamera::LateUpdate() {
    bool first = !target;
    if (!target) {
        Snap();
        if (!target) return;
    }
    if (!target->gameObject()->activeInHierarchy()) return;
    // Frame-rate independent easing towards the resting spot.
    float blend = first ? 1.0f : 1.0f - std::exp(-followRate * Time::deltaTime);
    Vector3 spot = RestingSpot(*target, distance, height);
    transform()->SetPosition(Vector3::Lerp(transform()->position(), spot, blend));
    transform()->LookAt(target->position() + Vector3::up * lookHeight);
}
