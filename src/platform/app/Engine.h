#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/Application.h"

struct EngineOptions {
    std::string assetsDir;                      // empty: found next to the program
    std::string dataDir;                        // save data; empty: $XDG_DATA_HOME/pitlane
    std::string logFile;                        // empty: $XDG_STATE_HOME/pitlane/pitlane.log; "-": none
    std::optional<uint32_t> seed;               // none: from the clock
    std::vector<std::string> settingOverrides;  // "key=value"
};

// The frame loop and the engine's start and end. One frame runs, in order:
// input, Start, fixed steps (FixedUpdate, physics, physics callbacks),
// Update, routines and invokes, LateUpdate, rendering, deferred
// destruction and scene switches.
class Engine {
public:
    // Finds the assets, reads project and settings files, opens the save
    // store and the log file, seeds the random numbers. False on a fatal
    // problem (no assets folder), with the reason logged.
    static bool Boot(const EngineOptions& options);
    // Sends OnApplicationQuit, destroys everything, closes the save store.
    static void Shutdown();

    // One whole frame of `realDelta` seconds.
    static void Frame(float realDelta);
    // Frames of a fixed length, as fast as the machine allows, until
    // `quitAfter` seconds of game time (or a quit request).
    static void RunHeadless(float frameDelta, double quitAfter);
    // Whether anything is drawn (RenderSystem::enabled). Off, the frames also leave out the callbacks
    // that only serve the picture.
    static void SetDrawing(bool drawing);
    // The same, but paced to the wall clock.
    static void RunRealTime(float frameDelta, double quitAfter);
    // Frames in the window until quit (window closed, Application::Quit) or `quitAfter` seconds of game
    // time, paced by vsync when it works and by the display's refresh rate otherwise.
    static void RunWindowed(double quitAfter);

    static void RequestQuit() { Application::Quit(); }
    static bool quitRequested() { return Application::quitRequested(); }

    static const std::string& dataDir();
    static std::string DefaultDataDir();
    static std::string FindAssetsDir();

private:
    static inline double fixedAccumulator_ = 0;
};
