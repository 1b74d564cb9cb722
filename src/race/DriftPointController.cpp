#include "race/DriftPointController.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(DriftPointController)

void DriftPointController::Reflect(TypeBuilder<DriftPointController>& type) {
    type.Field("totalDriftPoints", &DriftPointController::totalDriftPoints);
}
