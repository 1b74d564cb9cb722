#include "presentation/cameras/PlayerCamera.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(PlayerCamera)

void PlayerCamera::Reflect(TypeBuilder<PlayerCamera>& type) {
    type.Field("index", &PlayerCamera::index)
        .Field("lookLeft", &PlayerCamera::lookLeft)
        .Field("lookRight", &PlayerCamera::lookRight)
        .Field("lookBack", &PlayerCamera::lookBack)
        .Field("orbitX", &PlayerCamera::orbitX)
        .Field("orbitY", &PlayerCamera::orbitY)
        .Field("velocityDir", &PlayerCamera::velocityDir)
        .Method("CycleCameraPositions", &PlayerCamera::CycleCameraPositions);
}
