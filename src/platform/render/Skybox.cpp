/*
 * Registers the Skybox component and exposes its material to reflection.
 */
#include "platform/render/Skybox.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(Skybox)

void Skybox::Reflect(TypeBuilder<Skybox>& type) { type.Field("material", &Skybox::material); }
