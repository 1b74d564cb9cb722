#include "presentation/cameras/CameraManager.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(CameraManager)

void CameraManager::Reflect(TypeBuilder<CameraManager>& type) {
    type.Method("ActivateCinematicCamera", &CameraManager::ActivateCinematicCamera);
}
