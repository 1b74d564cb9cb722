/*
 * Runs the built game as a child process and judges it from outside, by exit status, printed
 * output and the files it leaves. Each test goes through RunProgram, which starts the binary in a
 * fresh temporary home, so runs share no state through it. The last test also hands the program an
 * input script and reads back the UI dump it wrote.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/EngineTest.h"
#include "support/ProgramRun.h"

namespace {

// Runs the game program in a home of its own.
ProgramRun RunProgram(const std::string& arguments) {
    // The folder has to outlive the run: home is destroyed only after the return value has been
    // built.
    TempDir home;
    return RunProgramIn(home.path(), PITLANE_BINARY, arguments);
}

TEST(Program, TheDemoSceneRunsHeadlessAndRepeatsWithASeed) {
    ProgramRun first = RunProgram("--headless --scene Demo --quit-after 5 --seed 11");
    ProgramRun second = RunProgram("--headless --scene Demo --quit-after 5 --seed 11");
    // A third run with another seed keeps the equality check below from passing on output that
    // ignores the seed.
    ProgramRun other = RunProgram("--headless --scene Demo --quit-after 5 --seed 12");
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("Demo: 4 s, Runner at"), std::string::npos) << first.output;
    EXPECT_EQ(first.output, second.output) << "one seed, one story";
    EXPECT_NE(first.output, other.output) << "the seed picks the heading";
}

// The two failures have different statuses: 2 for a command line that is refused, 1 for a scene
// that does not load.
TEST(Program, BadArgumentsAndScenesFailWithAReason) {
    ProgramRun unknown = RunProgram("--warp 9");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.output.find("unknown option '--warp'"), std::string::npos);
    EXPECT_NE(unknown.output.find("pitlane --help lists the options"), std::string::npos) << unknown.output;

    ProgramRun missing = RunProgram("--headless --scene Atlantis --quit-after 1");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("Scene 'Atlantis' couldn't be loaded"), std::string::npos) << missing.output;
}

TEST(Program, HelpAndVersion) {
    ProgramRun help = RunProgram("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--quit-after SECONDS"), std::string::npos);
    EXPECT_NE(help.output.find("raceOpponents=K"), std::string::npos) << "the free race's settings are listed";
    ProgramRun version = RunProgram("--version");
    EXPECT_EQ(version.status, 0);
    // rfind from position 0 can match only at the very start, so a result of 0 means the output
    // begins with this text.
    EXPECT_EQ(version.output.rfind("pitlane ", 0), 0u);
}

// A script that pauses the race and never resumes it: the run still ends at --quit-after, and the UI dump
// due while paused shows the pause screen, because both count seconds of running, not game time.
TEST(Program, APausedRaceStillEndsAndDumpsItsScreen) {
    TempDir dir;
    const std::string script = dir.path() + "/pause.json";
    const std::string dump = dir.path() + "/ui.json";
    {
        std::FILE* out = std::fopen(script.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs(R"({"events": [{"t": 8.0, "key": "Escape", "down": true},
                                 {"t": 8.1, "key": "Escape", "down": false}]})",
                   out);
        // Closing flushes the text to disk, which has to happen before the program starts and
        // reads the script.
        std::fclose(out);
    }
    ProgramRun run = RunProgram("--headless --scene GamePlay2 --input-script " + script + " --dump-ui " + dump +
                                " --at 10 --quit-after 11");
    ASSERT_EQ(run.status, 0) << run.output;
    std::FILE* in = std::fopen(dump.c_str(), "r");
    ASSERT_NE(in, nullptr) << "the dump at 10 s is written though the game stood still from 8 s";
    std::string text;
    std::array<char, 4096> buffer;
    size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) text.append(buffer.data(), read);
    std::fclose(in);
    // The quotes are part of the search, so only a complete JSON string PAUSED matches, not the
    // word inside a longer one.
    EXPECT_NE(text.find("\"PAUSED\""), std::string::npos) << text.substr(0, 2000);
}

}  // namespace
