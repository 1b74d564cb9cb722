#pragma once

// What a ray of the physics world may meet. Only the physics sources include this header (it pulls
// in Bullet).

#include <btBulletDynamicsCommon.h>

#include "platform/physics/Physics.h"

struct PhysicsRayFilter {
    int layerMask = ~0;
    bool hitTriggers = false;
    const btCollisionObject* ignore = nullptr;
    RayTargets targets = RayTargets::All;
};

// Whether a ray under the filter looks at a broadphase entry at all: its layer, trigger and body
// choices, and never the ignored object or a body without colliders.
bool AcceptedByRay(const btBroadphaseProxy* proxy, const PhysicsRayFilter& filter);
