/*
 * Registers PointerProbe with the reflection system and describes no members.
 */
#include "PointerProbe.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(PointerProbe)

void PointerProbe::Reflect(TypeBuilder<PointerProbe>&) {}
