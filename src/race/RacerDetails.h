#pragma once

#include <string>

#include "platform/reflect/TypeInfo.h"

// Who a racer is, as the standings and name tags show it.
struct RacerDetails {
    PITLANE_RECORD(RacerDetails)
    std::string racerName;
    std::string vehicleName;
};
