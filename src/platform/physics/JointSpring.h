#pragma once

#include "platform/reflect/TypeInfo.h"

// A spring with a damper and the position it rests at. For a wheel's
// suspension targetPosition is the share of the suspension distance at
// rest: 0 fully compressed, 1 fully extended.
struct JointSpring {
    PITLANE_RECORD(JointSpring)
    float spring = 0;
    float damper = 0;
    float targetPosition = 0;
};
