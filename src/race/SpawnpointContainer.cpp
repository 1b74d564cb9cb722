/*
 * Defines the component's type and registers its slot list and display colour under fixed names.
 */
#include "race/SpawnpointContainer.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(SpawnpointContainer)

void SpawnpointContainer::Reflect(TypeBuilder<SpawnpointContainer>& type) {
    type.Field("spawnpoints", &SpawnpointContainer::spawnpoints)
        .Field("spawnpointColor", &SpawnpointContainer::spawnpointColor);
}
