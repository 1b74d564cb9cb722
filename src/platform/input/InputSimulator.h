#pragma once

#include "platform/core/Vector2.h"
#include "platform/input/KeyCode.h"
#include "platform/input/Touch.h"

// Puts made-up device events on SDL's event queue, exactly as a keyboard,
// mouse or touch screen would, so that everything from SDL onwards runs as
// for the real thing. Positions are screen pixels from the bottom-left
// corner. Each returns false when SDL's events are not running.
class InputSimulator {
public:
    static bool Key(KeyCode key, bool down);
    // `motion` is what the mouse moved by to get there.
    static bool MouseMove(Vector2 position, Vector2 motion);
    // 0 left, 1 right, 2 middle, pressed or let go at `position`.
    static bool MouseButton(int button, bool down, Vector2 position);
    // Began, Moved or Ended (Canceled lifts it too; Stationary sends nothing).
    static bool Finger(int finger, Vector2 position, TouchPhase phase);
};
