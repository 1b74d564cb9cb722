#pragma once

#include "presentation/hud/RacerInfoUI.h"

// The reward lines of the race-complete screen.
struct Rewards {
    PITLANE_RECORD(Rewards)
    Ref<Text> rewardCurrency;
    Ref<Text> rewardVehicle;
    Ref<Text> rewardTrack;
};
