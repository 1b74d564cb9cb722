#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/reflect/TypeInfo.h"

// What `pitlane race --json FILE` writes: the race's set-up, how it ended, and every racer and message,
// each member in the order the file gives it.
struct RaceCommandResult {
    PITLANE_RECORD(RaceCommandResult)

    struct Racer {
        PITLANE_RECORD(Racer)
        int position = 0;  // 1-based, in the race's final standings
        std::string name;
        std::string vehicle;
        bool player = false;
        bool finished = false;
        bool knockedOut = false;
        std::optional<double> knockedOutAt;  // race seconds
        std::optional<double> totalTime;     // race seconds at the finish
        std::optional<double> bestLap;
        std::vector<double> lapTimes;
        int respawns = 0;
        // What a speed-trap or drift race ranks by, as the table shows it ("412 km/h", "12,500 points");
        // empty in other races. Not a member of the file.
        std::string score;
    };
    struct Message {
        PITLANE_RECORD(Message)
        double time = 0;  // race seconds
        std::string text;
    };

    int track = 0;
    std::string type;
    int laps = 0;
    int64_t seed = 0;
    bool decided = false;
    double simulatedSeconds = 0;
    double wallSeconds = 0;
    double loadSeconds = 0;
    int64_t physicsSteps = 0;
    std::vector<Racer> racers;
    std::vector<Message> messages;

    // Seconds as the file keeps them: to the millisecond.
    static double Seconds(double value);
};
