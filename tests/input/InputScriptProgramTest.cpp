#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/EngineTest.h"
#include "support/ProgramRun.h"

namespace {

// The game program with its output (stdout and stderr together) and exit status.
std::pair<int, std::string> RunGame(const std::string& arguments, const TempDir& home) {
    ProgramRun run = RunProgramIn(home.path(), PITLANE_BINARY, arguments);
    return {run.status, run.output};
}

TEST(InputScriptProgram, TheCommandLineReplaysAScriptAndRefusesABadOne) {
    TempDir home;
    std::string good = home.path() + "/good.json";
    std::string bad = home.path() + "/bad.json";
    std::ofstream(good)
        << R"({"events": [{"t": 0.5, "key": "Escape", "down": true}, {"t": 0.6, "axis": "Horizontal", "value": 1}]})";
    std::ofstream(bad) << R"({"events": [{"t": 0.5, "key": "Escape", "down": "yes"}]})";

    auto [played, playedOutput] = RunGame("--headless --scene Demo --quit-after 1 --input-script " + good, home);
    EXPECT_EQ(played, 0) << playedOutput;
    EXPECT_NE(playedOutput.find("Input: replaying 2 recorded events from " + good), std::string::npos) << playedOutput;

    // A run asked to replay a script that cannot be replayed would test nothing: it stops before starting.
    auto [ignored, ignoredOutput] = RunGame("--headless --scene Demo --quit-after 1 --input-script " + bad, home);
    EXPECT_EQ(ignored, 2) << ignoredOutput;
    EXPECT_NE(ignoredOutput.find("pitlane: --input-script: " + bad + ": /events/0/down: expected true or false"),
              std::string::npos)
        << ignoredOutput;
    EXPECT_EQ(ignoredOutput.find("ALSA"), std::string::npos) << "no sound-card noise in a headless run";
}

}  // namespace
