/*
 * Registers the three reward text references with the reflection system under their member names.
 */
#include "presentation/hud/Rewards.h"

#include "platform/reflect/TypeBuilder.h"

void Rewards::Reflect(TypeBuilder<Rewards>& type) {
    type.Field("rewardCurrency", &Rewards::rewardCurrency)
        .Field("rewardVehicle", &Rewards::rewardVehicle)
        .Field("rewardTrack", &Rewards::rewardTrack);
}
