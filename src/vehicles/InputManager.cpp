/*
 * Registers the binding sets for reflection and, on Awake, publishes this object as the shared
 * instance.
 */
#include "vehicles/InputManager.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(InputManager)

void InputManager::Reflect(TypeBuilder<InputManager>& type) {
    type.Field("keyboardInput", &InputManager::keyboardInput)
        .Field("xboxControllerInput", &InputManager::xboxControllerInput)
        .Field("mobileInput", &InputManager::mobileInput)
        .Field("dontDestroyOnLoad", &InputManager::dontDestroyOnLoad);
}

void InputManager::Awake() {
    // If several wake up, the last one is the instance.
    instance = this;
    if (dontDestroyOnLoad) Object::DontDestroyOnLoad(gameObject());
}
