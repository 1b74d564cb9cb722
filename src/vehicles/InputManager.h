#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "vehicles/KeyboardInput.h"
#include "vehicles/MobileInput.h"
#include "vehicles/XboxControllerInput.h"

// The scene's one set of driving bindings: keyboard, gamepad and the
// on-screen buttons. The player's input reads it through `instance`.
class InputManager : public Behaviour {
    PITLANE_OBJECT(InputManager, Behaviour)
public:
    static inline Ref<InputManager> instance;

    KeyboardInput keyboardInput;
    XboxControllerInput xboxControllerInput;
    MobileInput mobileInput;
    bool dontDestroyOnLoad = false;

    void Awake() override;
};
