/*
 * Registers a component type that reflects no fields of its own.
 */
#include "platform/ui/RectMask2D.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(RectMask2D)

void RectMask2D::Reflect(TypeBuilder<RectMask2D>&) {}
