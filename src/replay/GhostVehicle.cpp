#include "replay/GhostVehicle.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(GhostVehicle)

void GhostVehicle::Reflect(TypeBuilder<GhostVehicle>&) {}
