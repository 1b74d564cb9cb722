#pragma once

// The size of what the game draws into, in pixels: the window's drawable area, the offscreen frame, or (with
// nothing drawn) the window size from the settings, so that screen maths works the same everywhere.
struct Screen {
    static inline int width = 1280;
    static inline int height = 720;
    static inline bool fullScreen = false;
    // Dots per inch when the system tells it; 0 when unknown.
    static inline float dpi = 0;
};
