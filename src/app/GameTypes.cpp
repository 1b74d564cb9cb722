#include "app/GameTypes.h"

#include "content/DemoMover.h"
#include "platform/reflect/TypeBuilder.h"

// Every game component type registers here, so that scenes, prefabs and
// button bindings can name it.
void RegisterGameTypes() {
    RegisterType<DemoMover>();
}
