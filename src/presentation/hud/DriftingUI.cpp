/*
 * Registers the drift HUD's panel and text fields by name with the reflection system; RaceUI
 * switches the panel by race type and writes the scores and goals into the texts.
 */
#include "presentation/hud/DriftingUI.h"

#include "platform/reflect/TypeBuilder.h"

void DriftingUI::Reflect(TypeBuilder<DriftingUI>& type) {
    type.Field("driftPanel", &DriftingUI::driftPanel)
        .Field("totalDriftPoints", &DriftingUI::totalDriftPoints)
        .Field("currentDriftPoints", &DriftingUI::currentDriftPoints)
        .Field("driftMultiplier", &DriftingUI::driftMultiplier)
        .Field("driftStatus", &DriftingUI::driftStatus)
        .Field("goldPoints", &DriftingUI::goldPoints)
        .Field("silverPoints", &DriftingUI::silverPoints)
        .Field("bronzePoints", &DriftingUI::bronzePoints);
}
