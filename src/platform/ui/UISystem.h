#pragma once

// The UI's part of the frame. Join it after the input subsystem, so that
// pointers and keys are this frame's:
//     SubsystemRegistry::Add({"ui", UISystem::Boot, UISystem::BeginFrame, {}, UISystem::Render, UISystem::Shutdown});
class UISystem {
public:
    static void Boot();
    // Pointer and navigation events from the devices, then one tween step.
    static void BeginFrame();
    // Draws every canvas.
    static void Render();
    // Off for runs that only simulate (headless races): no draw lists are built.
    static inline bool drawing = true;
    static void Shutdown();
};
