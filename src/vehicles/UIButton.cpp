/*
 * Pointer events only set a flag; Update turns it into a value that ramps between 0 and 1.
 */
#include "vehicles/UIButton.h"

#include "platform/core/Mathf.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(UIButton)

void UIButton::Reflect(TypeBuilder<UIButton>& type) {
    type.Field("buttonAction", &UIButton::buttonAction)
        .Field("inputValue", &UIButton::inputValue)
        .Field("inputSensitivity", &UIButton::inputSensitivity)
        .Field("buttonPressed", &UIButton::buttonPressed);
}

void UIButton::OnPointerDown(PointerEventData&) { buttonPressed = true; }

void UIButton::OnPointerUp(PointerEventData&) { buttonPressed = false; }

void UIButton::Update() {
    // Scaled time: the pedals freeze with the race while it is paused.
    inputValue += (buttonPressed ? 1.0f : -1.0f) * inputSensitivity * Time::deltaTime;
    // At 1.5 per second a full press takes about 0.67 s. The clamp stops a released button from
    // sinking below 0, which would delay the next press.
    inputValue = Mathf::Clamp01(inputValue);
}
