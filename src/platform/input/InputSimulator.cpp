/*
 * Builds SDL events from the game's own values and queues them, converting positions to SDL's
 * top-left origin on the way. The public functions start from a zeroed event, fill in the fields
 * for their device and end in Push. No input state changes here; the effect comes when the queue
 * is read.
 */
#include "platform/input/InputSimulator.h"

#include <SDL.h>

#include "platform/input/SdlInput.h"
#include "platform/system/Screen.h"

namespace {

constexpr SDL_TouchID kSimulatedScreen = 1;

// Back from the game's bottom-left pixels to SDL's top-left window pixels.
float WindowY(float y) { return static_cast<float>(Screen::height) - y; }

// SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
// number on failure, so only 1 counts as success.
bool Push(SDL_Event& event) { return SDL_WasInit(SDL_INIT_EVENTS) && SDL_PushEvent(&event) == 1; }

}  // namespace

bool InputSimulator::Key(KeyCode key, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = SdlInput::ToSdlKey(key);
    // 0 is SDL's unknown key: a key without an SDL counterpart gives false and queues nothing.
    return event.key.keysym.sym != 0 && Push(event);
}

bool InputSimulator::MouseMove(Vector2 position, Vector2 motion) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = static_cast<Sint32>(position.x);
    event.motion.y = static_cast<Sint32>(WindowY(position.y));
    event.motion.xrel = static_cast<Sint32>(motion.x);
    // SDL counts y downwards, so an upward motion of 5 becomes a yrel of -5.
    event.motion.yrel = -static_cast<Sint32>(motion.y);
    return Push(event);
}

bool InputSimulator::MouseButton(int button, bool down, Vector2 position) {
    static constexpr Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                         SDL_BUTTON_X2};
    if (button < 0 || button >= static_cast<int>(std::size(kButtons))) return false;
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = kButtons[button];
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = static_cast<Sint32>(position.x);
    event.button.y = static_cast<Sint32>(WindowY(position.y));
    return Push(event);
}

bool InputSimulator::Finger(int finger, Vector2 position, TouchPhase phase) {
    SDL_Event event{};
    switch (phase) {
        case TouchPhase::Began:
            event.type = SDL_FINGERDOWN;
            break;
        case TouchPhase::Moved:
            event.type = SDL_FINGERMOTION;
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            event.type = SDL_FINGERUP;
            break;
        case TouchPhase::Stationary:
            return true;
    }
    event.tfinger.touchId = kSimulatedScreen;
    event.tfinger.fingerId = finger;
    // SDL gives finger positions as fractions of the window: at 1280 by 720, (320, 180) becomes
    // (0.25, 0.75).
    event.tfinger.x = position.x / static_cast<float>(Screen::width);
    event.tfinger.y = WindowY(position.y) / static_cast<float>(Screen::height);
    event.tfinger.pressure = 1;
    return Push(event);
}
