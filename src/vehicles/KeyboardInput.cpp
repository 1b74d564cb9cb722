/*
 * Registers the twelve keyboard bindings for reflection, each under the name of its member.
 */
#include "vehicles/KeyboardInput.h"

#include "platform/reflect/TypeBuilder.h"

void KeyboardInput::Reflect(TypeBuilder<KeyboardInput>& type) {
    // A binding added to the struct needs its own entry here as well; without one it stays out of
    // the reflected record.
    type.Field("verticalAxis", &KeyboardInput::verticalAxis)
        .Field("horizontalAxis", &KeyboardInput::horizontalAxis)
        .Field("handbrakeAxis", &KeyboardInput::handbrakeAxis)
        .Field("nitroKey", &KeyboardInput::nitroKey)
        .Field("respawnKey", &KeyboardInput::respawnKey)
        .Field("pauseKey", &KeyboardInput::pauseKey)
        .Field("switchCamera", &KeyboardInput::switchCamera)
        .Field("cameraLookLEFT", &KeyboardInput::cameraLookLEFT)
        .Field("cameraLookRIGHT", &KeyboardInput::cameraLookRIGHT)
        .Field("cameraLookBACK", &KeyboardInput::cameraLookBACK)
        .Field("orbitYaxis", &KeyboardInput::orbitYaxis)
        .Field("orbitXaxis", &KeyboardInput::orbitXaxis);
}
