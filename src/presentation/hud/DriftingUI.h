/*
 * Groups the drift panel with its score, status and medal goal texts, so that RaceUI can hold them
 * as one reflected record.
 */
#pragma once

#include "platform/reflect/TypeInfo.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Text.h"

// The drift race's HUD texts.
struct DriftingUI {
    PITLANE_RECORD(DriftingUI)
    Ref<GameObject> driftPanel;
    Ref<Text> totalDriftPoints;
    Ref<Text> currentDriftPoints;
    Ref<Text> driftMultiplier;
    Ref<Text> driftStatus;
    Ref<Text> goldPoints;
    Ref<Text> silverPoints;
    Ref<Text> bronzePoints;
};
