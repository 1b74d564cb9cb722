/*
 * Registers the checkpoint component with the reflection system, exposing its kind and its time
 * bonus.
 */
#include "race/Checkpoint.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(Checkpoint)

void Checkpoint::Reflect(TypeBuilder<Checkpoint>& type) {
    type.Field("checkpointType", &Checkpoint::checkpointType).Field("timeToAdd", &Checkpoint::timeToAdd);
}
