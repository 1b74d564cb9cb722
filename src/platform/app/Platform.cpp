#include "platform/app/Platform.h"

#include "platform/app/Engine.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/Transform.h"

void RegisterPlatform() {
    RegisterType<Transform>();
}
