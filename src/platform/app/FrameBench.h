#pragma once

#include <functional>

// --bench-frames N: plays N frames of the running scene with the renderer, timing each whole frame until the
// GPU has finished it, and prints one line "frames: n=<N> median_ms=<x> p95_ms=<y>" on stdout. The log gets the
// processor time per frame (the game's thread, the driver's other threads) and what the last frame drew.
class FrameBench {
public:
    // A few unmeasured frames go first, so shader compiles and first uploads stay out of the figures.
    static constexpr int kWarmUpFrames = 5;
    // Frames a run may play, unmeasured, waiting for `ready`.
    static constexpr int kMaxWaitFrames = 36000;
    // `ready`, when given, holds the measured frames back until it holds (after the warm-up), so a run can time
    // one part of a scene. False when it never held: nothing is printed then.
    static bool Run(int frames, float frameDelta, const std::function<bool()>& ready = {});
};
