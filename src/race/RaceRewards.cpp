#include "race/RaceRewards.h"

void RaceRewards::Reflect(TypeBuilder<RaceRewards>& type) {
    type.Field("currency", &RaceRewards::currency)
        .Field("vehicleUnlock", &RaceRewards::vehicleUnlock)
        .Field("trackUnlock", &RaceRewards::trackUnlock);
}
