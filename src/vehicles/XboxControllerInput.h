/*
 * Holds the gamepad bindings as plain strings, each with a default, and exposes them to
 * reflection.
 */
#pragma once

#include <string>

#include "platform/reflect/TypeInfo.h"

// The gamepad bindings: axis and button names of the input configuration.
struct XboxControllerInput {
    // Reflect, defined in the source file, lists the members by hand, so a binding added below
    // needs an entry there too.
    PITLANE_RECORD(XboxControllerInput)

    std::string verticalAxis = "RT";
    std::string negativeVerticalAxis = "LT";
    std::string horizontalAxis = "LeftAnalogHorizontal";
    std::string handbrakeButton = "B";
    std::string nitroButton = "A";
    std::string respawnButton = "Y";
    std::string pauseButton = "Start";
    std::string switchCamera = "Back";
    std::string cameraLookLEFT = "LB";
    std::string cameraLookRIGHT = "RB";
    std::string cameraLookBACK = "RightAnalogueClick";
    std::string orbitYaxis = "RightAnalogVertical";
    std::string orbitXaxis = "RightAnalogHorizontal";
};
