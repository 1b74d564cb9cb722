#pragma once

#include <vector>

#include "platform/core/Vector3.h"
#include "platform/physics/ContactPoint.h"

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// A new contact between two colliders, as one side hears of it: everything
// named here is the other side's.
struct Collision {
    // The other side's velocity minus this side's at the contact, as they met.
    Vector3 relativeVelocity;
    // The push the solver gave this side to part them, in newton seconds.
    Vector3 impulse;
    std::vector<ContactPoint> contacts;
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    Rigidbody* rigidbody = nullptr;
};
