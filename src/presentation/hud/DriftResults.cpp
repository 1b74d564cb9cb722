/*
 * Registers the text and medal fields of the drift results under their own names with the
 * reflection system; what they show is written by RaceUI::ShowDriftResults.
 */
#include "presentation/hud/DriftResults.h"

#include "platform/reflect/TypeBuilder.h"

void DriftResults::Reflect(TypeBuilder<DriftResults>& type) {
    type.Field("totalPoints", &DriftResults::totalPoints)
        .Field("driftRaceTime", &DriftResults::driftRaceTime)
        .Field("bestDrift", &DriftResults::bestDrift)
        .Field("longestDrift", &DriftResults::longestDrift)
        .Field("gold", &DriftResults::gold)
        .Field("silver", &DriftResults::silver)
        .Field("bronze", &DriftResults::bronze);
}
