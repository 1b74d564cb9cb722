#pragma once

#include "platform/reflect/TypeInfo.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Text.h"

// The reward lines of the race-complete screen.
struct Rewards {
    PITLANE_RECORD(Rewards)
    Ref<Text> rewardCurrency;
    Ref<Text> rewardVehicle;
    Ref<Text> rewardTrack;
};
