#pragma once

#include <string>
#include <vector>

#include "platform/input/KeyCode.h"

class InputState;

// The input devices as SDL reports them. Without a window this pumps SDL
// itself; once a window exists (SDL's video is up) the window owns SDL's
// event queue and hands every event to FeedEvent. Events are queued and
// read at the start of the next frame, so presses always land in a frame.
class SdlInput {
public:
    // Starts SDL's events, game controllers and sensors. False when even
    // SDL's event queue is unavailable; input then comes from scripts only.
    static bool Start();
    static void Stop();
    static bool started();
    static bool controllersAvailable();

    // An SDL_Event from the window's event loop.
    static void FeedEvent(const void* sdlEvent);
    // Reads what arrived since the last frame into the state, polls the
    // pads' sticks and the tilt sensor.
    static void Pump(InputState& state);

    static std::vector<std::string> ControllerNames();
    static bool hasTouchScreen();

    // SDL's key code for one of ours (0 when SDL has none), and back.
    static int ToSdlKey(KeyCode key);
    static KeyCode FromSdlKey(int sdlKey);
};
