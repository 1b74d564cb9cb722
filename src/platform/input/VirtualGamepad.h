#pragma once

#include <string>

#include "platform/input/Gamepad.h"

// A game controller made of software that SDL treats as plugged in: the
// input system finds it through the same hot-plug events as a real pad.
// Tests and demos drive it; it is unplugged when destroyed.
class VirtualGamepad {
public:
    VirtualGamepad();
    ~VirtualGamepad();
    VirtualGamepad(const VirtualGamepad&) = delete;
    VirtualGamepad& operator=(const VirtualGamepad&) = delete;

    // False when SDL's joysticks are unavailable; `error` says why.
    bool ok() const { return joystick_ != nullptr; }
    const std::string& error() const { return error_; }

    // Sticks -1..1, triggers 0..1 (released..pulled). Read by the next frame.
    void SetAxis(GamepadAxis axis, float value);
    void SetButton(GamepadButton button, bool down);
    void Unplug();

private:
    int deviceIndex_ = -1;
    void* joystick_ = nullptr;
    std::string error_;
};
