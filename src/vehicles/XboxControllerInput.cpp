/*
 * Registers the gamepad bindings with the reflection layer under a text key for each string.
 */
#include "vehicles/XboxControllerInput.h"

#include "platform/reflect/TypeBuilder.h"

// The keys match the member names today but are separate strings: renaming a member leaves its key
// as it was, and a new binding stays unknown to reflection until it gets a Field call here.
void XboxControllerInput::Reflect(TypeBuilder<XboxControllerInput>& type) {
    type.Field("verticalAxis", &XboxControllerInput::verticalAxis)
        .Field("negativeVerticalAxis", &XboxControllerInput::negativeVerticalAxis)
        .Field("horizontalAxis", &XboxControllerInput::horizontalAxis)
        .Field("handbrakeButton", &XboxControllerInput::handbrakeButton)
        .Field("nitroButton", &XboxControllerInput::nitroButton)
        .Field("respawnButton", &XboxControllerInput::respawnButton)
        .Field("pauseButton", &XboxControllerInput::pauseButton)
        .Field("switchCamera", &XboxControllerInput::switchCamera)
        .Field("cameraLookLEFT", &XboxControllerInput::cameraLookLEFT)
        .Field("cameraLookRIGHT", &XboxControllerInput::cameraLookRIGHT)
        .Field("cameraLookBACK", &XboxControllerInput::cameraLookBACK)
        .Field("orbitYaxis", &XboxControllerInput::orbitYaxis)
        .Field("orbitXaxis", &XboxControllerInput::orbitXaxis);
}
