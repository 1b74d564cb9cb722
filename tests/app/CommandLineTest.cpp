/*
 * Feeds argument lists to the command line parser in-process and checks the fields it fills or the
 * exact error text it returns. An empty error means the line was accepted. Good lines, boundary
 * values and defaults have tests of their own, while refused lines are rows of one parameterized
 * table, so a new refusal needs only a new row.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/app/CommandLine.h"

namespace {

// Puts a program name in front, as argv has it, so the tests list only real arguments. The list is
// taken by value, which keeps the insertion away from the caller's copy.
CommandLine ParseArgs(std::vector<const char*> args) {
    args.insert(args.begin(), "pitlane");
    return CommandLine::Parse(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, ReadsEveryOption) {
    // Both spellings of a value are mixed in, `--seed=42` and `--scene GamePlay2`, and `--set`
    // comes twice because it collects its values in order instead of replacing them.
    CommandLine line =
        ParseArgs({"--headless",     "--scene",   "GamePlay2",      "--quit-after", "30",    "--seed=42",
                   "--data-dir",     "/tmp/x",    "--set",          "vsync=false",  "--set", "httpTimeoutMs=300",
                   "--frame-dt",     "0.02",      "--screenshot",   "a.png",        "--at",  "12",
                   "--input-script", "demo.json", "--bench-frames", "100"});
    EXPECT_EQ(line.error, "");
    EXPECT_TRUE(line.headless);
    EXPECT_EQ(line.scene, "GamePlay2");
    EXPECT_DOUBLE_EQ(line.quitAfter, 30);
    // The seed is optional, so this must stop the test before the dereference below.
    ASSERT_TRUE(line.seed.has_value());
    EXPECT_EQ(*line.seed, 42u);
    EXPECT_EQ(line.dataDir, "/tmp/x");
    EXPECT_EQ(line.settings, (std::vector<std::string>{"vsync=false", "httpTimeoutMs=300"}));
    EXPECT_FLOAT_EQ(line.frameDt, 0.02f);
    EXPECT_EQ(line.screenshot, "a.png");
    EXPECT_DOUBLE_EQ(line.screenshotAt, 12);
    EXPECT_EQ(line.inputScript, "demo.json");
    EXPECT_EQ(line.benchFrames, 100);
}

TEST(CommandLine, TheBoundsThemselvesAreAccepted) {
    // `--at` may equal `--quit-after`, and `--at 500` alone passes because without `--quit-after`
    // there is no end to be later than.
    for (auto args : std::vector<std::vector<const char*>>{
             {"--frame-dt", "0.0001"}, {"--frame-dt", "0.1"}, {"--quit-after", "5", "--at", "5"}, {"--at", "500"}})
        EXPECT_EQ(ParseArgs(args).error, "") << ::testing::PrintToString(args);
}

TEST(CommandLine, DefaultsRunForeverAtSixtyFrames) {
    CommandLine line = ParseArgs({});
    EXPECT_EQ(line.error, "");
    EXPECT_FALSE(line.headless);
    // A negative time stands for no limit; it can't be confused with a given one, as
    // `--quit-after` refuses anything below 0.
    EXPECT_LT(line.quitAfter, 0);
    EXPECT_FALSE(line.seed.has_value());
    EXPECT_FLOAT_EQ(line.frameDt, 1.0f / 60.0f);
}

struct BadArgs {
    std::vector<const char*> args;
    const char* error;
};

class CommandLineErrors : public ::testing::TestWithParam<BadArgs> {};

// The whole message is compared, so rewording an error in the parser means changing its row here
// too.
TEST_P(CommandLineErrors, NameTheBadArgument) { EXPECT_EQ(ParseArgs(GetParam().args).error, GetParam().error); }

// Some rows guard particular traps: nan compares false with both bounds, so a check that only
// rejects too small or too large would let it in; `--help=` carries a value even though it is
// empty; and `--at=3` comes before `--quit-after=2`, so the two can be compared only once both are
// read.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineErrors,
    ::testing::Values(
        BadArgs{{"--fast"}, "unknown option '--fast'"}, BadArgs{{"--scene"}, "--scene needs a value"},
        BadArgs{{"--quit-after", "soon"}, "--quit-after needs seconds (a number of 0 or more), got 'soon'"},
        BadArgs{{"--quit-after", "-1"}, "--quit-after needs seconds (a number of 0 or more), got '-1'"},
        BadArgs{{"--seed", "-5"}, "--seed needs a whole number from 0 to 4294967295, got '-5'"},
        BadArgs{{"--seed", "99999999999"}, "--seed needs a whole number from 0 to 4294967295, got '99999999999'"},
        BadArgs{{"--frame-dt", "0"}, "--frame-dt needs seconds from 0.0001 to 0.1, got '0'"},
        BadArgs{{"--frame-dt", "1e-45"}, "--frame-dt needs seconds from 0.0001 to 0.1, got '1e-45'"},
        BadArgs{{"--frame-dt", "0.00009"}, "--frame-dt needs seconds from 0.0001 to 0.1, got '0.00009'"},
        BadArgs{{"--frame-dt", "0.11"}, "--frame-dt needs seconds from 0.0001 to 0.1, got '0.11'"},
        BadArgs{{"--frame-dt", "nan"}, "--frame-dt needs seconds from 0.0001 to 0.1, got 'nan'"},
        BadArgs{{"--quit-after", "inf"}, "--quit-after needs seconds (a number of 0 or more), got 'inf'"},
        BadArgs{{"--headless=1"}, "--headless takes no value, got '--headless=1'"},
        BadArgs{{"--version=x"}, "--version takes no value, got '--version=x'"},
        BadArgs{{"--help="}, "--help takes no value, got '--help='"},
        BadArgs{{"--quit-after", "10", "--at", "10.5"},
                "--at 10.5 is later than --quit-after 10: the run ends before that frame"},
        BadArgs{{"--at=3", "--quit-after=2"}, "--at 3 is later than --quit-after 2: the run ends before that frame"},
        BadArgs{{"--set", "novalue"}, "--set needs KEY=VALUE, got 'novalue'"},
        BadArgs{{"--bench-frames", "0"}, "--bench-frames needs a whole number above 0, got '0'"}));

// The names are listed by hand, so a new option is covered only after it is added here.
TEST(CommandLine, HelpNamesEveryOption) {
    std::string usage = CommandLine::Usage();
    for (const char* option : {"--headless", "--scene", "--quit-after", "--seed", "--data-dir", "--set", "--frame-dt",
                               "--help", "--version", "--screenshot", "--at", "--input-script", "--bench-frames"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
