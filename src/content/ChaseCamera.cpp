/*
 * Keeps a camera behind a car by easing two values, a heading and a base height, and rebuilding
 * the whole pose from them. Snap sets both at once from the target and marks the camera placed;
 * LateUpdate calls it while either is lacking and otherwise only eases. Pose does the geometry for
 * both, so the resting spot and the followed one agree.
 */
#include "content/ChaseCamera.h"

#include <cmath>

#include "platform/core/Mathf.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"

PITLANE_DEFINE_TYPE(ChaseCamera)

void ChaseCamera::Reflect(TypeBuilder<ChaseCamera>& type) {
    type.Field("target", &ChaseCamera::target)
        .Field("distance", &ChaseCamera::distance)
        .Field("height", &ChaseCamera::height)
        .Field("lookHeight", &ChaseCamera::lookHeight)
        .Field("lookAhead", &ChaseCamera::lookAhead)
        .Field("followRate", &ChaseCamera::followRate)
        .Field("heightRate", &ChaseCamera::heightRate)
        .Method("Snap", &ChaseCamera::Snap);
}

namespace {

// The heading of a transform's forward on the ground, or `fallback` while it points straight up or down.
float Heading(const Transform& target, float fallback) {
    Vector3 forward = target.forward();
    // The squared ground length is compared, so forward counts as vertical once its horizontal
    // part is shorter than 0.01.
    if (forward.x * forward.x + forward.z * forward.z < 1e-4f) return fallback;
    return std::atan2(forward.x, forward.z) * Mathf::Rad2Deg;
}

}  // namespace

void ChaseCamera::Pose(const Vector3& position, float yaw, Vector3& eye, Vector3& aim) const {
    float radians = yaw * Mathf::Deg2Rad;
    Vector3 ahead(std::sin(radians), 0, std::cos(radians));
    // With the default values, a car at the origin heading 0 gives an eye at (0, 3.6, -6.6) and an
    // aim at (0, 1, 8).
    eye = position - ahead * distance + Vector3::up * height;
    aim = position + ahead * lookAhead + Vector3::up * lookHeight;
}

void ChaseCamera::Snap() {
    if (!target)
        if (GameObject* player = GameObject::FindWithTag("Player")) target = player->transform();
    if (!target) return;
    yaw_ = Heading(*target, yaw_);
    baseHeight_ = target->position().y;
    placed_ = true;
    Vector3 eye, aim;
    Pose(target->position(), yaw_, eye, aim);
    transform()->SetPosition(eye);
    transform()->LookAt(aim);
}

void ChaseCamera::LateUpdate() {
    if (!target || !placed_) {
        Snap();
        if (!target) return;
    }
    if (!target->gameObject()->activeInHierarchy()) return;
    // Frame-rate independent easing of the heading and the height; the car's place on the ground is exact.
    float dt = Time::deltaTime;
    // The share of the gap closed is 1 - exp(-rate * dt), so for a steady target two steps of 0.01
    // s leave the same remainder as one of 0.02 s: at rate 5, about 0.905 of it.
    yaw_ = Mathf::LerpAngle(yaw_, Heading(*target, yaw_), 1.0f - std::exp(-followRate * dt));
    Vector3 position = target->position();
    baseHeight_ = Mathf::Lerp(baseHeight_, position.y, 1.0f - std::exp(-heightRate * dt));
    position.y = baseHeight_;
    Vector3 eye, aim;
    Pose(position, yaw_, eye, aim);
    transform()->SetPosition(eye);
    transform()->LookAt(aim);
}
