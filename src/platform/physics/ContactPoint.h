#pragma once

#include "platform/core/Vector3.h"

class Collider;

// One point where two colliders touch. The normal points from the other
// collider towards this one.
struct ContactPoint {
    Vector3 point;
    Vector3 normal;
    float separation = 0;  // negative while they overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};
