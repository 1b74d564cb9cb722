/*
 * Registers the abstract course type for reflection, with no fields listed.
 */
#include "vehicles/OpponentCourse.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(OpponentCourse)

void OpponentCourse::Reflect(TypeBuilder<OpponentCourse>&) {}
