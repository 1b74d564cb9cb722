/*
 * Groups the text, image and colour settings of the race HUD into one record, which RaceUI holds
 * by value as racingUI. The in-race standings are a list of RacerInfoUI rows, so the table's
 * length is data rather than code.
 */
#pragma once

#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/Image.h"
#include "presentation/hud/RacerInfoUI.h"

// The race HUD's texts.
struct RacingUI {
    PITLANE_RECORD(RacingUI)
    Ref<Text> rank;
    Ref<Text> lap;
    Ref<Text> currentLapTime;
    Ref<Text> previousLapTime;
    Ref<Text> bestLapTime;
    Ref<Text> totalTime;
    Ref<Text> countdown;
    Ref<Text> raceInfo;
    Ref<Text> finishedText;
    Ref<Text> FinishScreenPos;
    std::vector<RacerInfoUI> inRaceStandings;
    Color playerColor = Color(0, 1, 0, 1);
    Color normalColor = Color::white;
    Ref<Text> wrongwayText;
    Ref<Image> wrongwayImage;
};
