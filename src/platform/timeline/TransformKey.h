#pragma once

#include "platform/core/Vector3.h"
#include "platform/reflect/TypeInfo.h"

// Where a transform track puts its target at one moment of the cut-scene.
struct TransformKey {
    PITLANE_RECORD(TransformKey)
    float time = 0;    // seconds from the start
    Vector3 position;  // local
    Vector3 rotation;  // local Euler angles, degrees
};
