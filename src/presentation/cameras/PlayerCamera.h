#pragma once

#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"

// The chase camera, as far as the player's input drives it: look flags,
// orbit from the stick or mouse, and the view cycling. The camera work
// itself comes with the cameras; virtual so a test can listen.
class PlayerCamera : public Behaviour {
    PITLANE_OBJECT(PlayerCamera, Behaviour)
public:
    int index = 0;
    bool lookLeft = false;
    bool lookRight = false;
    bool lookBack = false;
    float orbitX = 0;
    float orbitY = 0;
    Vector3 velocityDir;  // the target's velocity in its own axes, z forward

    virtual void CycleCameraPositions() {}
};
