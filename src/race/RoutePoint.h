#pragma once

#include "platform/core/Vector3.h"

// A place on the route and the route's forward direction there.
struct RoutePoint {
    Vector3 position;
    Vector3 direction;  // unit length, or zero where the route does not move on
};
