#pragma once

#include "platform/reflect/TypeInfo.h"

// Tyre grip against slip: rising from zero to the extremum, falling to the
// asymptote and flat beyond. Values are shares of the wheel's load;
// stiffness scales the whole curve.
struct WheelFrictionCurve {
    PITLANE_RECORD(WheelFrictionCurve)
    float extremumSlip = 0.4f;
    float extremumValue = 1;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1;

    // Grip as a share of load at this slip magnitude, stiffness included.
    float Evaluate(float slip) const;
};
