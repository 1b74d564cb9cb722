#pragma once

#include "platform/core/Vector3.h"

class Collider;

// A wheel's contact with the ground this step. Slips are signed: forward
// slip is positive while the tyre spins faster than the ground passes and
// -1 for a locked wheel; sideways slip is the slip angle in radians,
// positive while the tyre slides to its right.
struct WheelHit {
    Vector3 point;
    Vector3 normal;
    Vector3 forwardDir;
    Vector3 sidewaysDir;
    float force = 0;  // suspension force in newtons
    float forwardSlip = 0;
    float sidewaysSlip = 0;
    Collider* collider = nullptr;
};
