#include "vehicles/PlayerControl.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(PlayerControl)

void PlayerControl::Reflect(TypeBuilder<PlayerControl>&) {}
