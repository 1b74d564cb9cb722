/*
 * Turns ideal driving times into whole-second allowances, rounding up so that a racer never loses
 * a fraction.
 */
#include "race/CheckpointBudget.h"

#include <cmath>

// An ideal 7.3 s becomes 14.6 and then 15.
float CheckpointBudget::GateSeconds(float idealSeconds) { return std::ceil(idealSeconds * kSlack); }

// The launch allowance goes in before the rounding: 7.3 s gives 14.6 + 5 = 19.6, so 20.
float CheckpointBudget::OpeningSeconds(float idealSeconds) {
    return std::ceil(idealSeconds * kSlack + kLaunchAllowance);
}
