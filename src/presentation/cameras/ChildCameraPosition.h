#pragma once

#include "platform/scene/Behaviour.h"
#include "presentation/cameras/PlayerCamera.h"

// Marks a camera spot on a vehicle (a bonnet or bumper view, or the driver's eyes) for the player camera.
class ChildCameraPosition : public Behaviour {
    PITLANE_OBJECT(ChildCameraPosition, Behaviour)
public:
    CameraMode mode = CameraMode::Fixed;
};
