/*
 * Attaches a virtual controller to SDL's joystick layer and sets its axes and buttons. If the
 * constructor fails it leaves joystick_ null and a message in error_, and from then on, as after
 * Unplug, the setters do nothing.
 */
#include "platform/input/VirtualGamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

VirtualGamepad::VirtualGamepad() {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) {
        error_ = "SDL's joystick subsystem is not running";
        return;
    }
    deviceIndex_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                             SDL_CONTROLLER_BUTTON_MAX, 0);
    if (deviceIndex_ < 0) {
        error_ = SDL_GetError();
        return;
    }
    joystick_ = SDL_JoystickOpen(deviceIndex_);
    if (!joystick_) {
        error_ = SDL_GetError();
        // The device was already attached, so without this a failed open would leave a pad plugged
        // in that nobody drives.
        SDL_JoystickDetachVirtual(deviceIndex_);
        deviceIndex_ = -1;
        return;
    }
    // A raw 0 lies in the middle of a trigger's range and would read as half pulled.
    SetAxis(GamepadAxis::LeftTrigger, 0);
    SetAxis(GamepadAxis::RightTrigger, 0);
}

VirtualGamepad::~VirtualGamepad() { Unplug(); }

void VirtualGamepad::SetAxis(GamepadAxis axis, float value) {
    if (!joystick_) return;
    // SDL reads a virtual trigger's whole range as released..pulled, so at rest it sits at the bottom.
    bool trigger = axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger;
    // A trigger runs from -32768 at 0 to 32767 at 1; a stick at -1 gives -32767.
    float scaled =
        trigger ? std::clamp(value, 0.0f, 1.0f) * 65535.0f - 32768.0f : std::clamp(value, -1.0f, 1.0f) * 32767.0f;
    auto raw = static_cast<Sint16>(std::clamp(std::lround(scaled), -32768L, 32767L));
    SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(joystick_), static_cast<int>(axis), raw);
}

void VirtualGamepad::SetButton(GamepadButton button, bool down) {
    if (!joystick_) return;
    SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(joystick_), static_cast<int>(button),
                                 down ? SDL_PRESSED : SDL_RELEASED);
}

void VirtualGamepad::Unplug() {
    if (!joystick_) return;
    // The id must be read before the close, after which the pointer is no longer valid.
    SDL_JoystickID id = SDL_JoystickInstanceID(static_cast<SDL_Joystick*>(joystick_));
    SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick_));
    joystick_ = nullptr;
    // The device index may have shifted since other pads came and went.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    deviceIndex_ = -1;
}
