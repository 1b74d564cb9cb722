#pragma once

#include "platform/reflect/TypeInfo.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Text.h"

// One row of the starting grid, the standings or the results table.
struct RacerInfoUI {
    PITLANE_RECORD(RacerInfoUI)
    Ref<Text> position;
    Ref<Text> name;
    Ref<Text> vehicleName;
    Ref<Text> bestLapTime;
    Ref<Text> totalTime;
};
