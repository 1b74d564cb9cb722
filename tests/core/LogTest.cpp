/*
 * Checks the log file's line format, its run headers and the limits on its size. The fixture gives
 * a test its own directory, can fill the file with made-up earlier runs, and reads the result back
 * from disk. The tests open the log, write through Log's static functions and call OpenFile once
 * more before reading. A capture beside the file shows what the other sinks receive.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "support/EngineTest.h"
#include "support/LogCapture.h"

namespace {

class LogFileTest : public ::testing::Test {
protected:
    // Log's state is static and outlives a test, and a failed ASSERT leaves a test before its own
    // last OpenFile call. Doing it here, while dir_ still exists, keeps one test's file out of the
    // next.
    void TearDown() override { Log::OpenFile(""); }

    std::string path() const { return dir_.path() + "/pitlane.log"; }
    std::vector<std::string> FileLines() const {
        std::ifstream file(path());
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    }
    // A file of earlier runs: `runs` headers with `linesPerRun` lines of `width` characters after each.
    void WriteEarlierRuns(int runs, int linesPerRun, size_t width = 20, bool headers = true) const {
        // Opening for output empties the file, so each call replaces what an earlier case left
        // behind.
        std::ofstream file(path());
        for (int run = 0; run < runs; ++run) {
            if (headers) file << "=== 2026-01-01T00:00:00.000Z run " << run << "\n";
            for (int line = 0; line < linesPerRun; ++line)
                file << "2026-01-01T00:00:00.000Z " << std::string(width, static_cast<char>('a' + run % 26)) << "\n";
        }
    }
    std::vector<std::string> Headers() const {
        std::vector<std::string> headers;
        // rfind from position 0 is a starts-with test. What follows the last space identifies the
        // run: "run 7" gives "7", and a header begun with "now" gives "now".
        for (const std::string& line : FileLines())
            if (line.rfind(Log::kRunMarker, 0) == 0) headers.push_back(line.substr(line.rfind(' ') + 1));
        return headers;
    }

    TempDir dir_;
    LogCapture capture_;  // keeps stderr quiet; the file is what is tested
};

// The time takes 24 characters and a space follows it, so the captured text begins at character
// 25.
const std::regex kTimed(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (.*)$)");

TEST_F(LogFileTest, EachLineIsTimedAndTheRunStartsWithItsHeader) {
    ASSERT_TRUE(Log::OpenFile(path()));
    Log::Info("booting");
    Log::Warning("settings: something odd");
    Log::BeginRun("pitlane 9.9, arguments: --headless, renderer: null");
    Log::Error("scene: broken");
    Log::OpenFile("");

    std::vector<std::string> lines = FileLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(^=== \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )"
                                                      R"(pitlane 9\.9, arguments: --headless, renderer: null$)")))
        << lines[0];
    // Lines written before the header follow it, in order, and the header carries the run's start.
    const std::string started = lines[0].substr(Log::kRunMarker.size(), 24);
    // Times of fixed width, largest unit first, sort as text in time order, so comparing strings
    // is enough.
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_LE(started, lines[i].substr(0, 24)) << lines[i];
    // Info lines carry no level tag; warnings and errors do.
    const char* texts[] = {"booting", "[warning] settings: something odd", "[error] scene: broken"};
    for (size_t i = 1; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, kTimed)) << lines[i];
        EXPECT_EQ(match[1], texts[i - 1]);
    }
    // Sinks get the text as written, without time or level.
    EXPECT_TRUE(capture_.Contains(LogLevel::Error, "scene: broken"));
    EXPECT_EQ(capture_.Texts(LogLevel::Warning), std::vector<std::string>{"settings: something odd"});
}

TEST_F(LogFileTest, ARunThatEndsBeforeItsHeaderStillKeepsItsLines) {
    ASSERT_TRUE(Log::OpenFile(path()));
    Log::Error("no game data");
    Log::OpenFile("");
    std::vector<std::string> lines = FileLines();
    // One header and one message, although BeginRun was not called.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind(Log::kRunMarker, 0), 0u);
    EXPECT_NE(lines[1].find("[error] no game data"), std::string::npos);
}

TEST_F(LogFileTest, OpeningTrimsTheEarlierRunsToTheLimits) {
    struct Case {
        const char* what;
        int runs, linesPerRun;
        bool headers;
        // In order: how many earlier runs stay, how many bytes they may take together, and how
        // many bytes this run may write. The value 1 << 20 is far above what these cases produce,
        // so just the limit under test takes effect.
        LogFileLimits limits;
        std::vector<std::string> kept;  // the earlier runs' numbers, then this run's header
    };
    const std::string now = "now";
    const Case cases[] = {
        {"few runs stay", 3, 2, true, {4, 1 << 20, 1 << 20}, {"0", "1", "2", now}},
        {"the oldest go by count", 9, 2, true, {4, 1 << 20, 1 << 20}, {"5", "6", "7", "8", now}},
        // Each run is about 130 bytes: 300 bytes hold two.
        {"the oldest go by size", 9, 2, true, {4, 300, 1 << 20}, {"7", "8", now}},
        {"no earlier runs kept", 3, 2, true, {0, 1 << 20, 1 << 20}, {now}},
    };
    for (const Case& c : cases) {
        // A run takes 35 bytes of header and two lines of 46, 127 in all. Two make 254, and a
        // third would make 381, over the limit of 300.
        WriteEarlierRuns(c.runs, c.linesPerRun, 20, c.headers);
        ASSERT_TRUE(Log::OpenFile(path(), c.limits)) << c.what;
        Log::BeginRun("now");
        Log::Info("this run");
        Log::OpenFile("");
        EXPECT_EQ(Headers(), c.kept) << c.what;
        EXPECT_EQ(FileLines().back().substr(25), "this run") << c.what;
    }
    // A file from before runs had headers counts as one run, kept whole.
    WriteEarlierRuns(3, 2, 20, false);
    // The limit of one run would drop lines if these three groups were counted separately; all six
    // stay.
    ASSERT_TRUE(Log::OpenFile(path(), {1, 1 << 20, 1 << 20}));
    Log::BeginRun("now");
    Log::OpenFile("");
    EXPECT_EQ(FileLines().size(), 6u + 1u);
    EXPECT_EQ(Headers(), std::vector<std::string>{"now"});
}

TEST_F(LogFileTest, ALastRunLargerThanTheBudgetKeepsItsEndFromALineStart) {
    WriteEarlierRuns(1, 100, 40);  // about 6.6 kB
    ASSERT_TRUE(Log::OpenFile(path(), {4, 1000, 1 << 20}));
    Log::BeginRun("now");
    Log::OpenFile("");
    std::vector<std::string> lines = FileLines();
    // A line takes 66 bytes, so 1000 bytes hold 15 whole ones; with the new header that makes
    // about 16 lines.
    ASSERT_GT(lines.size(), 10u);
    EXPECT_LT(lines.size(), 30u);
    // The last line is left out because it is this run's header, which has another form.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], kTimed)) << "whole lines only: " << lines[i];
    // The cut run has lost its own header, since that stood at its start.
    EXPECT_EQ(Headers(), std::vector<std::string>{"now"});
}

TEST_F(LogFileTest, OneRunWritesNoMoreThanItsShare) {
    ASSERT_TRUE(Log::OpenFile(path(), {4, 1 << 20, 2000}));
    Log::BeginRun("now");
    // Some 70 bytes a line, about 35 kB in all against a share of 2000 bytes.
    for (int i = 0; i < 500; ++i) Log::Warning("the same complaint again, line " + std::to_string(i));
    Log::OpenFile("");
    // Opened at its end, the file reports its size as the read position.
    std::ifstream file(path(), std::ios::ate);
    EXPECT_LT(static_cast<size_t>(file.tellg()), 2200u);
    std::vector<std::string> lines = FileLines();
    EXPECT_NE(lines.back().find("log: this run has written"), std::string::npos) << lines.back();
    // Exactly 500 also means that the closing note in the file does not reach the capture as
    // another warning.
    EXPECT_EQ(capture_.Count(LogLevel::Warning), 500) << "every line still reaches the other sinks";
}

}  // namespace
