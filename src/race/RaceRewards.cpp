/*
 * Registers the three reward fields under fixed names, so reflection reaches them through these
 * strings.
 */
#include "race/RaceRewards.h"

#include "platform/reflect/TypeBuilder.h"

void RaceRewards::Reflect(TypeBuilder<RaceRewards>& type) {
    type.Field("currency", &RaceRewards::currency)
        .Field("vehicleUnlock", &RaceRewards::vehicleUnlock)
        .Field("trackUnlock", &RaceRewards::trackUnlock);
}
