#pragma once

#include "platform/core/Vector3.h"

class Collider;
class Rigidbody;
class Transform;

// What a ray met first (or, in RaycastAll, one of the things it met).
struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    Transform* transform = nullptr;  // the collider's
    Rigidbody* rigidbody = nullptr;  // the collider's attached body, if any
    int triangleIndex = -1;          // on mesh colliders
};
