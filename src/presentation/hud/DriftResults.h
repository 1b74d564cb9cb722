#pragma once

#include "platform/reflect/TypeInfo.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

// The drift race's results, with its medal pictures.
struct DriftResults {
    PITLANE_RECORD(DriftResults)
    Ref<Text> totalPoints;
    Ref<Text> driftRaceTime;
    Ref<Text> bestDrift;
    Ref<Text> longestDrift;
    Ref<Image> gold;
    Ref<Image> silver;
    Ref<Image> bronze;
};
