/*
 * Files each on-screen hold button under its action and registers the six slots for reflection.
 */
#include "vehicles/MobileInput.h"

#include "platform/reflect/TypeBuilder.h"

void MobileInput::Reflect(TypeBuilder<MobileInput>& type) {
    type.Field("accelerate", &MobileInput::accelerate)
        .Field("brake", &MobileInput::brake)
        .Field("handBrake", &MobileInput::handBrake)
        .Field("nitro", &MobileInput::nitro)
        .Field("steerRight", &MobileInput::steerRight)
        .Field("steerLeft", &MobileInput::steerLeft);
}

// The button must not be null, as its action is read straight away. A second button with the same
// action replaces the first.
bool MobileInput::Bind(UIButton* button) {
    switch (button->buttonAction) {
        case ButtonAction::Accelerate:
            accelerate = button;
            return true;
        case ButtonAction::Brake:
            brake = button;
            return true;
        case ButtonAction::Handbrake:
            handBrake = button;
            return true;
        case ButtonAction::Nitro:
            nitro = button;
            return true;
        case ButtonAction::SteerLeft:
            steerLeft = button;
            return true;
        case ButtonAction::SteerRight:
            steerRight = button;
            return true;
        default:
            // Leaves the button to the caller, as for respawn, camera and pause.
            return false;
    }
}
