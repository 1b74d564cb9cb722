/*
 * Registers the brake zone component and its target speed with the reflection system.
 */
#include "race/Brakezone.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(Brakezone)

void Brakezone::Reflect(TypeBuilder<Brakezone>& type) { type.Field("targetSpeed", &Brakezone::targetSpeed); }
