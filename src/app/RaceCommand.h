#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/RaceCommandResult.h"

class RaceRecorder;

// `pitlane race ...`: one whole race simulated headless on the "GamePlay2" scene, the player's car driven by
// the AI, with a results table, the race's messages, an optional JSON results file and throughput figures.
class RaceCommand {
public:
    struct Options {
        int track = 0;
        std::string type = "Circuit";
        int laps = 3;
        int opponents = 3;
        std::string difficulty = "medium";
        std::optional<int> car;  // none: the profile's choice
        unsigned seed = 1;
        double timeLimit = 3600;  // seconds of race time
        std::string json;
        std::string replay;  // where to write the race's replay; empty: nowhere
        bool bench = false;
        std::string dataDir;  // empty: a fresh folder, so earlier runs never change a race
        bool help = false;    // print the options and race nothing
    };
    struct Parsed {
        std::optional<Options> options;
        std::string error;  // set when options is empty
    };

    // `args` are the words after "race".
    static Parsed Parse(const std::vector<std::string>& args);
    // What the options name on disk, checked before anything runs: an error, or empty.
    static std::string CheckPaths(const Options& options);
    // Exit status: 0 the race was decided, 1 the program could not run or write its results, 2 bad options
    // or a scene or track that cannot be raced, 3 the time limit came first.
    static int Main(const std::vector<std::string>& args);
    static int Run(const Options& options);

    // Before the engine boots: a simulated race opens no input device (the AI drives every car).
    static void BeforeBoot();
    // On a booted engine: loads "GamePlay2", sets the session up for `options` and adds the recorder that
    // watches the race. 0 when the race is ready, else an exit status as Main's.
    static int SetUp(const Options& options, RaceRecorder*& recorder);
    // One frame of the race; the player's car goes to the AI as soon as it is on the grid.
    static void PlayFrame(bool& handedOver);

    // How the race loop ended, and what it cost.
    struct Outcome {
        bool decided = false;
        double wallSeconds = 0;       // from the first race frame to the end
        double loadSeconds = 0;       // scene, track and racers
        double simulatedSeconds = 0;  // game time at the end
        double simulatedTimed = 0;    // game time the wall clock measured
        std::string failure;          // why the race could not be run; empty when it ran
    };

private:
    // Registers the types and boots the engine on the save folder, a fresh scratch one (`scratch`, to
    // be removed afterwards) unless the options name one.
    static bool Boot(const Options& options, std::string& scratch);
    // Plays frames until the race is decided or reaches the time limit.
    static Outcome RaceLoop(const Options& options, RaceRecorder& recorder,
                            std::chrono::steady_clock::time_point loadStart);
    // Frames after which the chosen track's race has placed its grid, if it ever will.
    static constexpr int kSetUpFrames = 5;
    // Why the scene's race cannot be run (no race, two races, no grid, route or player car), or empty.
    static std::string SetUpFailure(const Options& options);
    static RaceCommandResult Results(const Options& options, const RaceRecorder& recorder, const Outcome& outcome);
    // The table and messages on stdout, the results file, the throughput lines. An exit status.
    static int Output(const Options& options, const RaceCommandResult& result, const Outcome& outcome);
    // Writes the recorded race to --replay; false, with the reason logged, when it cannot.
    static bool WriteReplay(const Options& options);
};
