/*
 * Turns a camera round its target at a fixed distance and height, looking at it throughout. Update
 * finds the object tagged Player while there is no target, and LateUpdate advances the angle and
 * places the camera.
 */
#include "presentation/cameras/OrbitAroundCamera.h"

#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

PITLANE_DEFINE_TYPE(OrbitAroundCamera)

void OrbitAroundCamera::Reflect(TypeBuilder<OrbitAroundCamera>& type) {
    type.DrawingOnly(Behaviour::kLateUpdate);
    type.Field("target", &OrbitAroundCamera::target)
        .Field("distance", &OrbitAroundCamera::distance)
        .Field("height", &OrbitAroundCamera::height)
        .Field("rotateSpeed", &OrbitAroundCamera::rotateSpeed)
        .Field("x", &OrbitAroundCamera::x);
}

void OrbitAroundCamera::Update() {
    if (!target)
        if (GameObject* player = GameObject::FindWithTag("Player")) target = player->transform();
}

void OrbitAroundCamera::LateUpdate() {
    // Nobody looks through it in a simulated race.
    if (!RenderSystem::enabled || !target) return;
    // At the default 5 degrees per second a full circle takes 72 seconds.
    x += Time::unscaledDeltaTime * rotateSpeed;
    Vector3 aim = target->position();
    // The offset turns about the world's vertical axis, so the vehicle's own heading does not
    // swing the camera.
    transform()->SetPosition(aim + Quaternion::Euler(0, x, 0) * Vector3(0, height, -distance));
    transform()->LookAt(aim);
}
