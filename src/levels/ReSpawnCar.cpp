/*
 * Registers the respawn component's one field, SpawnCar, for reflection.
 */
#include "levels/ReSpawnCar.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(ReSpawnCar)

void ReSpawnCar::Reflect(TypeBuilder<ReSpawnCar>& type) { type.Field("SpawnCar", &ReSpawnCar::SpawnCar); }
