#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerUpHandler.h"

enum class ButtonAction {
    Accelerate = 0,
    Brake = 1,
    Handbrake = 2,
    SteerLeft = 3,
    SteerRight = 4,
    Nitro = 5,
    SwitchCamera = 6,
    Respawn = 7,
    Pause = 8
};

// One on-screen hold button. Pressing and letting go ramps its value up and
// down instead of jumping, so a thumb on glass drives like an analogue pedal.
class UIButton : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
    PITLANE_OBJECT(UIButton, Behaviour)
public:
    ButtonAction buttonAction = ButtonAction::Accelerate;
    float inputValue = 0;
    float inputSensitivity = 1.5f;  // value per second, up and down
    bool buttonPressed = false;

    void OnPointerDown(PointerEventData& event) override;
    void OnPointerUp(PointerEventData& event) override;
    void Update() override;
};
