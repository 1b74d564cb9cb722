/*
 * Registers the spot's mode, which PlayerCamera reads when it cycles through views.
 */
#include "presentation/cameras/ChildCameraPosition.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(ChildCameraPosition)

void ChildCameraPosition::Reflect(TypeBuilder<ChildCameraPosition>& type) {
    type.Field("mode", &ChildCameraPosition::mode);
}
