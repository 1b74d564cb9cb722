/*
 * Turns the object by an angle built up from horizontal drags.
 */
#include "levels/rotate.h"

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/Transform.h"

PITLANE_DEFINE_TYPE(rotate)

void rotate::Reflect(TypeBuilder<rotate>& type) {
    type.Field("TouchField", &rotate::TouchField).Field("CameraAngleY", &rotate::CameraAngleY);
}

void rotate::Start() { CameraAngleY = 0; }

void rotate::Update() {
    // The angle is applied before this frame's drag is added, so a drag shows one frame later. It
    // replaces the whole rotation, including an authored tilt.
    transform()->SetRotation(Quaternion::AngleAxis(CameraAngleY, Vector3::up));
    if (TouchField) CameraAngleY += TouchField->dragDelta().x * 0.1f;
}
