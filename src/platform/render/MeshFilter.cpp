/*
 * Registers MeshFilter and exposes its mesh as field "mesh".
 */
#include "platform/render/MeshFilter.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(MeshFilter)

void MeshFilter::Reflect(TypeBuilder<MeshFilter>& type) { type.Field("mesh", &MeshFilter::mesh); }
