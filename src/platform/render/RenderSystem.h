#pragma once

#include <string>
#include <vector>

#include "platform/core/Color32.h"
#include "platform/render/RenderBackend.h"

class Camera;

// The renderer as the engine runs it: once per frame, after LateUpdate, every enabled camera by depth, then
// the UI, then screenshots and presenting. Headless it runs the same passes (culling, will-render hooks,
// sorting) on the null backend, which draws nothing.
class RenderSystem {
public:
    // Joins the frame loop; RegisterPlatform calls it.
    static void Install();

    // Draws into the game window (opened from the settings); false, with the reason logged, when no window
    // can be opened.
    static bool StartWindowed();
    // Draws into an offscreen frame of this size: EGL without any display, else SDL's offscreen driver
    // (or that one only, with PITLANE_OFFSCREEN=sdl).
    static bool StartOffscreen(int width, int height);
    // Back to drawing nothing.
    static void Stop();

    static bool drawsPixels();
    static RenderBackend& backend();
    // "null", or the GL renderer's name and how it reached the GPU.
    static const std::string& description();

    // One frame's drawing (the engine's render step).
    static void RenderFrame();
    // Off for runs that only simulate (headless races): no culling, no draw lists.
    static inline bool enabled = true;
    // One camera's pass now, into its target.
    static void RenderCamera(Camera& camera);

    // The last finished frame's pixels, bottom row first; false without a drawing backend.
    static bool ReadFrame(std::vector<Color32>& pixels, int& width, int& height);

    struct Stats {
        int cameras = 0;
        int draws = 0;    // mesh parts drawn
        int batches = 0;  // GPU draws they took
        int culled = 0;
        int shadowCasters = 0;
        long long triangles = 0;        // drawn by the cameras, instances counted
        long long shadowTriangles = 0;  // drawn into the sun's shadow map
    };
    static const Stats& lastFrame();
};
