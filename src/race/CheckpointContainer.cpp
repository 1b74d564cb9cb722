/*
 * Registers a pure marker component, which has no fields to expose.
 */
#include "race/CheckpointContainer.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(CheckpointContainer)

void CheckpointContainer::Reflect(TypeBuilder<CheckpointContainer>&) {}
