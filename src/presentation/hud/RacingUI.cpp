/*
 * Registers the race HUD record with the reflection system, each member under its own name, so
 * that its texts, images, colours and standings rows can be reached by name.
 */
#include "presentation/hud/RacingUI.h"

#include "platform/reflect/TypeBuilder.h"

// The string and the member pointer on a line must stay paired. The elements of inRaceStandings
// are records themselves, described by RacerInfoUI::Reflect.
void RacingUI::Reflect(TypeBuilder<RacingUI>& type) {
    type.Field("rank", &RacingUI::rank)
        .Field("lap", &RacingUI::lap)
        .Field("currentLapTime", &RacingUI::currentLapTime)
        .Field("previousLapTime", &RacingUI::previousLapTime)
        .Field("bestLapTime", &RacingUI::bestLapTime)
        .Field("totalTime", &RacingUI::totalTime)
        .Field("countdown", &RacingUI::countdown)
        .Field("raceInfo", &RacingUI::raceInfo)
        .Field("finishedText", &RacingUI::finishedText)
        .Field("FinishScreenPos", &RacingUI::FinishScreenPos)
        .Field("inRaceStandings", &RacingUI::inRaceStandings)
        .Field("playerColor", &RacingUI::playerColor)
        .Field("normalColor", &RacingUI::normalColor)
        .Field("wrongwayText", &RacingUI::wrongwayText)
        .Field("wrongwayImage", &RacingUI::wrongwayImage);
}
