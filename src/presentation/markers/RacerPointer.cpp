#include "presentation/markers/RacerPointer.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(RacerPointer)

void RacerPointer::Reflect(TypeBuilder<RacerPointer>& type) { type.Field("target", &RacerPointer::target); }
