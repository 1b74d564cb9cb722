#pragma once

// Low-level switches of the drawing state that game code may flip around a render.
struct GL {
    // Swaps front and back faces: a mirror's camera sees the world reversed.
    static inline bool invertCulling = false;
};
