#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the program was asked to do.
struct CommandLine {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::string scene;      // empty: the project's start scene
    double quitAfter = -1;  // seconds of game time; below 0: never
    std::optional<uint32_t> seed;
    std::string dataDir;
    std::vector<std::string> settings;  // --set key=value
    float frameDt = 1.0f / 60.0f;       // kMinFrameDt to kMaxFrameDt
    std::string screenshot;             // write a PNG of the frame at `screenshotAt` seconds
    double screenshotAt = 0;
    std::string dumpUi;       // write the visible UI texts as JSON at `screenshotAt` seconds
    std::string inputScript;  // recorded input to replay
    std::string replay;       // a saved race to watch
    int benchFrames = 0;      // render this many frames, then report frame times
    std::string error;        // set when the arguments were bad

    // Shorter frames would take an age per game second; longer ones step the physics too coarsely.
    static constexpr float kMinFrameDt = 1e-4f;
    static constexpr float kMaxFrameDt = 0.1f;

    static CommandLine Parse(int argc, const char* const* argv);
    static std::string Usage();
    // The environment variables the engine reads, for --help.
    static std::string EnvironmentHelp();
};
