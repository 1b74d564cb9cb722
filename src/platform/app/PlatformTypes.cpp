/*
 * Registers Transform, the one component type handed to the type registry here.
 */
#include "platform/app/PlatformTypes.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Transform.h"

void RegisterPlatformTypes() {
    RegisterType<Transform>();
}
