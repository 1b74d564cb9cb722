#pragma once

#include "platform/scene/GameObject.h"
#include "presentation/hud/RacerInfoUI.h"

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
