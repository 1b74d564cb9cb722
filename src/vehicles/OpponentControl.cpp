#include "vehicles/OpponentControl.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(OpponentControl)

void OpponentControl::Reflect(TypeBuilder<OpponentControl>& type) {
    type.Field("difficulty", &OpponentControl::difficulty)
        .Field("accelerationSensitivity", &OpponentControl::accelerationSensitivity)
        .Field("accelerationWander", &OpponentControl::accelerationWander)
        .Field("brakeSensitivity", &OpponentControl::brakeSensitivity)
        .Field("nitroProbability", &OpponentControl::nitroProbability);
}
