#pragma once

// Frame timing, written by the frame loop and read by everyone.
// deltaTime is scaled; inside a fixed step it reads as the fixed step.
// The clocks are doubles: summed in floats, an hour of frames drifts by seconds.
struct Time {
    static inline double time = 0;      // scaled game time at the start of this frame
    static inline float deltaTime = 0;  // scaled; fixedDeltaTime inside FixedUpdate
    static inline float fixedDeltaTime = 0.02f;
    static inline double fixedTime = 0;
    static inline float timeScale = 1;
    static inline float unscaledDeltaTime = 0;
    static inline double unscaledTime = 0;
    static inline double realtimeSinceStartup = 0;  // wall clock; the headless runner advances it by frame time
    static inline float maximumDeltaTime = 1.0f / 3.0f;
    static inline int frameCount = 0;
    static inline bool inFixedTimeStep = false;

    // Back to the state of a fresh start (tests and scene runners).
    static void Reset() {
        time = deltaTime = fixedTime = unscaledDeltaTime = unscaledTime = realtimeSinceStartup = 0;
        fixedDeltaTime = 0.02f;
        timeScale = 1;
        maximumDeltaTime = 1.0f / 3.0f;
        frameCount = 0;
        inFixedTimeStep = false;
    }
};
