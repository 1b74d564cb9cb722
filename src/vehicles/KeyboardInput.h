/*
 * Holds a default keyboard layout as plain data, with axes given by name and single keys by key
 * code.
 */
#pragma once

#include <string>

#include "platform/input/KeyCode.h"
#include "platform/reflect/TypeInfo.h"

// The keyboard bindings: axis names of the input configuration and key codes.
struct KeyboardInput {
    PITLANE_RECORD(KeyboardInput)

    std::string verticalAxis = "Vertical";
    std::string horizontalAxis = "Horizontal";
    // An axis name like steering and throttle, so a KeyCode does not fit here.
    std::string handbrakeAxis = "Jump";
    KeyCode nitroKey = KeyCode::LeftShift;
    KeyCode respawnKey = KeyCode::Return;
    KeyCode pauseKey = KeyCode::Escape;
    KeyCode switchCamera = KeyCode::V;
    KeyCode cameraLookLEFT = KeyCode::Q;
    KeyCode cameraLookRIGHT = KeyCode::E;
    KeyCode cameraLookBACK = KeyCode::C;
    std::string orbitYaxis = "Mouse Y";
    std::string orbitXaxis = "Mouse X";
};
