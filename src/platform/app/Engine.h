#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct EngineOptions {
    std::string assetsDir;        // empty: found next to the program
    std::string dataDir;          // save data; empty: $XDG_DATA_HOME/pitlane
    std::string logFile;          // empty: $XDG_STATE_HOME/pitlane/pitlane.log; "-": none
    std::optional<uint32_t> seed; // none: from the clock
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
    // The same, but paced to the wall clock.
    static void RunRealTime(float frameDelta, double quitAfter);

    static void RequestQuit() { quitRequested_ = true; }
    static bool quitRequested() { return quitRequested_; }

    // A backend (physics, rendering, audio, input) joins the engine with
    // these: boot after the settings are read, input first in the frame,
    // fixedStep after each fixed step's FixedUpdate, render after
    // LateUpdate, shutdown after the world is cleared. Any may be empty.
    using Hook = std::function<void()>;
    struct Subsystem {
        std::string name;
        Hook boot, input, fixedStep, render, shutdown;
    };
    // Registering a name again replaces the earlier one.
    static void AddSubsystem(Subsystem subsystem);

    static const std::string& dataDir();
    static std::string DefaultDataDir();
    static std::string FindAssetsDir();

private:
    static inline bool quitRequested_ = false;
    static inline double fixedAccumulator_ = 0;
};
