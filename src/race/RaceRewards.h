#pragma once

#include <string>

#include "platform/reflect/TypeInfo.h"

// What one finishing position pays.
struct RaceRewards {
    PITLANE_RECORD(RaceRewards)
    int currency = 0;           // 0 or less pays nothing
    std::string vehicleUnlock;  // settings key of a vehicle to unlock; empty for none
    std::string trackUnlock;    // settings key of a track to unlock; empty for none
};
