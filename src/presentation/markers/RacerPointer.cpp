/*
 * Keeps a minimap pointer above its target: Start fixes the height once, and Update copies the
 * target's ground position and heading every drawn frame.
 */
#include "presentation/markers/RacerPointer.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Transform.h"

PITLANE_DEFINE_TYPE(RacerPointer)

void RacerPointer::Reflect(TypeBuilder<RacerPointer>& type) {
    type.DrawingOnly(Behaviour::kUpdate);
    type.Field("target", &RacerPointer::target).Field("height", &RacerPointer::height);
}

void RacerPointer::Start() {
    // The target must be set before Start, as the height is worked out only here. A target at y =
    // 2 with height 25 puts the pointer at 27, and it stays there when the road climbs or drops.
    if (target) wantedHeight = target->position().y + height;
}

void RacerPointer::Update() {
    if (!RenderSystem::enabled || !target) return;
    Vector3 at = target->position();
    Quaternion heading = target->rotation();
    // Clearing x and z leaves only the turn about the vertical axis, so the pointer stays flat
    // when the car pitches or rolls. The shortened quaternion must then be normalised to be a
    // valid rotation.
    heading.x = 0;
    heading.z = 0;
    transform()->SetPositionAndRotation({at.x, wantedHeight, at.z}, heading.normalized());
}
