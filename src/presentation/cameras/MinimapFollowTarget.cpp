/*
 * Moves a camera with its target in the ground plane and can turn it to the same heading. Update
 * finds the object tagged Player while there is no target, and LateUpdate copies its pose. Both
 * follow flags start off, so nothing moves until one is set.
 */
#include "presentation/cameras/MinimapFollowTarget.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

PITLANE_DEFINE_TYPE(MinimapFollowTarget)

void MinimapFollowTarget::Reflect(TypeBuilder<MinimapFollowTarget>& type) {
    type.DrawingOnly(Behaviour::kLateUpdate);
    type.Field("target", &MinimapFollowTarget::target)
        .Field("height", &MinimapFollowTarget::height)
        .Field("followPosition", &MinimapFollowTarget::followPosition)
        .Field("followRotation", &MinimapFollowTarget::followRotation);
}

void MinimapFollowTarget::Update() {
    if (!target)
        if (GameObject* player = GameObject::FindWithTag("Player")) target = player->transform();
}

void MinimapFollowTarget::LateUpdate() {
    // Nobody looks through it in a simulated race.
    if (!RenderSystem::enabled || !target) return;
    Transform* self = transform();
    if (followRotation) {
        Vector3 euler = self->eulerAngles();
        // Only the heading is copied; keeping pitch and roll preserves the camera's downward tilt.
        self->SetEulerAngles({euler.x, target->eulerAngles().y, euler.z});
    }
    if (followPosition) {
        Vector3 at = target->position();
        // The height is a world height, not an offset: at 100, a target at 20 is seen from 80
        // above.
        self->SetPosition({at.x, height, at.z});
    }
}
