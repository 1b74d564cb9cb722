/*
 * Tests the race command at two levels. The option tests call RaceCommand::Parse in this process;
 * the others start the built program through the shell, send its output to files in a temporary
 * folder and examine the exit status, the text and the JSON results. Most of the work is in
 * cross-checking: laps against totals, table against file, one run against another with the same
 * seed. The program tests run whole races, so their outcomes depend on the shipped tracks and cars
 * as well as on the command.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/RaceCommand.h"
#include "platform/json/JsonValue.h"
#include "support/EngineTest.h"

namespace {

// Parse gives back either options or an error text. Each bad line must leave the options empty and
// name its reason; the reason is matched as a substring, so some rows fix the whole message,
// quoted value included, and others only its start.
TEST(RaceCommandOptions, BadOptionsAreRejectedWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{"--track", "5"}, "--track expects 0 to 4"},
        {{"--track", "x"}, "--track expects 0 to 4"},
        {{"--type", "Rally"}, "--type expects"},
        {{"--laps", "0"}, "--laps expects"},
        {{"--opponents", "0"}, "--opponents expects"},
        {{"--difficulty", "insane"}, "--difficulty expects"},
        {{"--seed", "-3"}, "--seed expects"},
        {{"--time-limit", "0"}, "--time-limit expects"},
        {{"--laps"}, "--laps needs a value"},
        {{"--fast"}, "unknown option '--fast'"},
        // Numbers as typed, nothing around them.
        {{"--track", " 1"}, "--track expects 0 to 4, got ' 1'"},
        {{"--track", "+1"}, "--track expects 0 to 4"},
        {{"--laps", "2 "}, "--laps expects"},
        {{"--seed", ""}, "--seed expects"},
        {{"--time-limit", "inf"}, "--time-limit expects"},
        {{"--time-limit", "nan"}, "--time-limit expects"},
        {{"--time-limit", " 5"}, "--time-limit expects"},
        // Empty names would quietly mean something else.
        {{"--json", ""}, "--json expects a file name, got ''"},
        {{"--data-dir", ""}, "--data-dir expects a folder"},
    };
    for (const Case& c : cases) {
        RaceCommand::Parsed parsed = RaceCommand::Parse(c.args);
        EXPECT_FALSE(parsed.options) << c.reason;
        EXPECT_NE(parsed.error.find(c.reason), std::string::npos) << parsed.error;
    }
    RaceCommand::Parsed good =
        RaceCommand::Parse({"--track", "2", "--type", "Elimination", "--laps", "2", "--opponents", "7", "--difficulty",
                            "hard", "--car", "1", "--seed", "9", "--time-limit", "90", "--bench"});
    // An assertion that stops the test, because the lines after it dereference the options.
    ASSERT_TRUE(good.options);
    EXPECT_EQ(good.options->track, 2);
    EXPECT_EQ(good.options->type, "Elimination");
    EXPECT_EQ(good.options->opponents, 7);
    EXPECT_DOUBLE_EQ(good.options->timeLimit, 90);
    EXPECT_EQ(good.options->car, 1);
    EXPECT_TRUE(good.options->bench);
    // An empty command line is valid, so its options can be read directly; the car stays unset
    // rather than falling back to a number.
    EXPECT_FALSE(RaceCommand::Parse({}).options->car) << "without --car the profile's choice stands";
    // Help wins over whatever else is on the line, bad or not.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--track", "2", "--help", "--fast"}}) {
        // The last line holds --fast, which is refused in the table above, yet with --help beside
        // it the parse succeeds.
        RaceCommand::Parsed help = RaceCommand::Parse(args);
        ASSERT_TRUE(help.options);
        EXPECT_TRUE(help.options->help);
    }
}

// Runs the race command and returns its exit status, or -1 if it did not exit normally, so a crash
// cannot pass for one of the expected statuses. The order of the redirections matters: stdout goes
// to the file first, then stderr joins it there.
int RunProgram(const std::string& args, const std::string& output) {
    std::string command = std::string(PITLANE_BINARY) + " race " + args + " > " + output + " 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as an empty string; callers notice through their checks on
// the content.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RaceCommandProgram, BadOptionExitsWithStatusTwoAndOneErrorLine) {
    TempDir dir;
    std::string out = dir.path() + "/out.txt";
    EXPECT_EQ(RunProgram("--track 9", out), 2);
    std::string text = Read(out);
    // The file holds stdout and stderr together, so a match at position 0 shows that nothing was
    // printed ahead of the error.
    EXPECT_EQ(text.rfind("pitlane race: --track expects 0 to 4", 0), 0u) << text;
    // A results file in a folder that is not there: refused before any racing.
    EXPECT_EQ(RunProgram("--track 0 --json " + dir.path() + "/missing/r.json", out), 2);
    text = Read(out);
    EXPECT_EQ(text.rfind("pitlane race: cannot write " + dir.path() + "/missing/r.json", 0), 0u) << text;
}

// One lap, four racers on track 0, run twice with the same seed.
TEST(RaceCommandProgram, ShortRaceIsDecidedAndRepeatsExactly) {
    TempDir dir;
    std::string runs[2];
    // Each run keeps its own results file for the comparison at the end, while out.txt is
    // overwritten; the printed figures are examined after the first run only.
    for (int k = 0; k < 2; ++k) {
        std::string json = dir.path() + "/r" + std::to_string(k) + ".json";
        ASSERT_EQ(
            RunProgram(
                "--track 0 --type Circuit --laps 1 --opponents 3 --seed 4 --time-limit 600 --bench --json " + json,
                dir.path() + "/out.txt"),
            0);
        runs[k] = Read(json);
        if (k == 0) {
            std::string out = Read(dir.path() + "/out.txt");
            EXPECT_NE(out.find("\nload: "), std::string::npos) << out;
            EXPECT_NE(out.find("\nbench: simulated="), std::string::npos) << out;
            // The peak memory, and the part of it that is the replay's recording of the race.
            double peak = 0, replay = 0, rest = 0;
            size_t at = out.find("\nbench: memory ");
            // Must stop the test when the line is not there: the pointer arithmetic below would
            // otherwise start from npos.
            ASSERT_NE(at, std::string::npos) << out;
            // sscanf returns how many numbers it stored, so 3 means that the whole line had the
            // expected shape.
            ASSERT_EQ(std::sscanf(out.c_str() + at, "\nbench: memory peak=%lf MB replay=%lf MB without-replay=%lf MB",
                                  &peak, &replay, &rest),
                      3)
                << out.substr(at);
            EXPECT_GT(replay, 0.1) << "four racers over a lap";
            EXPECT_LT(replay, peak);
            // The third figure has to agree with the other two to within 0.11 MB: a peak of 200.0
            // and a replay of 3.2 accept 196.8, but not 196.6.
            EXPECT_NEAR(rest, peak - replay, 0.11);
        }
    }
    JsonValue::ParseResult parsed = JsonValue::Parse(runs[0]);
    ASSERT_TRUE(parsed.ok) << runs[0];
    const JsonValue& result = parsed.value;
    for (const char* member :
         {"track", "type", "laps", "seed", "simulatedSeconds", "wallSeconds", "loadSeconds", "racers", "messages"})
        EXPECT_NE(result.Find(member), nullptr) << member;
    const JsonValue& racers = *result.Find("racers");
    ASSERT_EQ(racers.size(), 4u);
    int players = 0;
    for (size_t k = 0; k < racers.size(); ++k) {
        const JsonValue& r = racers[k];
        for (const char* member : {"position", "name", "vehicle", "player", "finished", "knockedOut", "knockedOutAt",
                                   "totalTime", "bestLap", "lapTimes", "respawns"})
            EXPECT_NE(r.Find(member), nullptr) << member;
        // Positions count from 1 and the array is in finishing order, so the entry at index 0 must
        // say position 1.
        EXPECT_EQ(r.Find("position")->asInt(), static_cast<int64_t>(k + 1));
        EXPECT_TRUE(r.Find("finished")->asBool()) << r.Find("name")->asString();
        EXPECT_EQ(r.Find("lapTimes")->size(), 1u);
        // The winner has nobody ahead to compare with. Equal times are allowed for the others.
        if (k > 0) {
            EXPECT_GE(r.Find("totalTime")->asDouble(), racers[k - 1].Find("totalTime")->asDouble());
        }
        players += r.Find("player")->asBool() ? 1 : 0;
    }
    EXPECT_EQ(players, 1);
    // Everything but the wall clock repeats.
    auto withoutWall = [](std::string text) {
        for (const char* member : {"\"wallSeconds\"", "\"loadSeconds\""}) {
            size_t at = text.find(member);
            if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
        }
        return text;
    };
    EXPECT_EQ(withoutWall(runs[0]), withoutWall(runs[1]));
}

// Every other track: one lap, four racers, everyone home, the player among them.
class WholeRaceOnTrack : public ::testing::TestWithParam<int> {};

TEST_P(WholeRaceOnTrack, EveryRacerFinishesOneLap) {
    TempDir dir;
    std::string json = dir.path() + "/r.json";
    std::string out = dir.path() + "/out.txt";
    // The program's output is read into the failure message, since the exit status alone does not
    // tell why a race went wrong.
    ASSERT_EQ(RunProgram("--track " + std::to_string(GetParam()) +
                             " --type Circuit --laps 1 --opponents 3 --seed 2 --time-limit 600 --json " + json,
                         out),
              0)
        << Read(out);
    JsonValue::ParseResult parsed = JsonValue::Parse(Read(json));
    ASSERT_TRUE(parsed.ok) << Read(out);
    EXPECT_EQ(parsed.value.Find("track")->asInt(), GetParam());
    const JsonValue& racers = *parsed.value.Find("racers");
    ASSERT_EQ(racers.size(), 4u);
    int players = 0;
    for (size_t k = 0; k < racers.size(); ++k) {
        EXPECT_TRUE(racers[k].Find("finished")->asBool()) << racers[k].Find("name")->asString();
        EXPECT_GT(racers[k].Find("totalTime")->asDouble(), 0);
        players += racers[k].Find("player")->asBool() ? 1 : 0;
    }
    EXPECT_EQ(players, 1);
}

// Track 0 is raced by the test above. Each value here becomes a test of its own, so one track's
// failure does not keep the others from running.
INSTANTIATE_TEST_SUITE_P(Tracks, WholeRaceOnTrack, ::testing::Values(1, 2, 3, 4));

// A checkpoint race starts with time enough to reach the first gate, and each gate pays for the next
// stretch, the last one's over the line: a lap at the AI's pace never runs out.
TEST(RaceCommandProgram, CheckpointRaceLeavesTimeToReachEveryGate) {
    TempDir dir;
    std::string json = dir.path() + "/r.json";
    std::string out = dir.path() + "/out.txt";
    ASSERT_EQ(RunProgram(
                  "--track 3 --type Checkpoints --laps 2 --opponents 3 --difficulty hard --seed 2 --json " + json, out),
              0)
        << Read(out);
    JsonValue::ParseResult parsed = JsonValue::Parse(Read(json));
    ASSERT_TRUE(parsed.ok) << Read(out);
    const JsonValue& racers = *parsed.value.Find("racers");
    ASSERT_EQ(racers.size(), 4u);
    for (size_t k = 0; k < racers.size(); ++k) {
        // A racer who ran out of time would not be marked as finished, so this is the check that
        // the gates gave enough.
        EXPECT_TRUE(racers[k].Find("finished")->asBool()) << racers[k].Find("name")->asString() << "\n" << Read(out);
        EXPECT_EQ(racers[k].Find("lapTimes")->size(), 2u);
    }
    // The player's gates announce their bonus.
    int bonuses = 0;
    const JsonValue& messages = *parsed.value.Find("messages");
    // Adds one for each message that begins with a plus sign and a space; a plus sign further
    // along in the text does not count.
    for (size_t k = 0; k < messages.size(); ++k) bonuses += messages[k].Find("text")->asString().rfind("+ ", 0) == 0;
    // At least four over the two laps. It is a lower bound, so a track with more gates still
    // passes.
    EXPECT_GE(bonuses, 4);
}

// Laps are timed on the race clock whatever the racers' own timers count: in count-down races those
// hold the time left, which made laps negative (Elimination) or the slowest lap the "best" (Checkpoints).
TEST(RaceCommandProgram, LapTimesAreLapDurationsInEveryKindOfRace) {
    struct Case {
        const char* args;
        size_t lapsOfTheWinner;
    };
    // The Elimination race asks for three laps but its winner is expected to have two lap times:
    // the count is of laps driven, not of laps requested.
    const Case cases[] = {
        {"--track 0 --type Checkpoints --laps 2 --opponents 3 --difficulty medium --seed 2", 2},
        {"--track 2 --type Elimination --laps 3 --opponents 4 --difficulty medium --seed 13", 2},
        {"--track 0 --type Circuit --laps 2 --opponents 1 --difficulty hard --seed 1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        TempDir dir;
        std::string json = dir.path() + "/r.json";
        std::string out = dir.path() + "/out.txt";
        RunProgram(std::string(c.args) + " --json " + json, out);
        // The test depends on the file rather than on the exit status: a run that leaves no
        // readable results stops here, with its output in the message.
        JsonValue::ParseResult parsed = JsonValue::Parse(Read(json));
        ASSERT_TRUE(parsed.ok) << Read(out);
        const JsonValue& racers = *parsed.value.Find("racers");
        ASSERT_GE(racers.size(), 2u);
        EXPECT_EQ(racers[0].Find("lapTimes")->size(), c.lapsOfTheWinner);
        for (size_t k = 0; k < racers.size(); ++k) {
            const JsonValue& r = racers[k];
            SCOPED_TRACE(r.Find("name")->asString());
            const JsonValue& laps = *r.Find("lapTimes");
            // A best of 0 means that no lap has been seen yet. A real lap cannot be mistaken for
            // it, as laps are expected to exceed 20 seconds.
            double sum = 0, best = 0;
            for (size_t lap = 0; lap < laps.size(); ++lap) {
                const double time = laps[lap].asDouble();
                EXPECT_GT(time, 20) << "lap " << lap + 1 << ": no lap of these tracks is this short";
                sum += time;
                best = best == 0 ? time : std::min(best, time);
            }
            // A racer can leave the race before completing a lap. The best lap must then be null,
            // not 0, which a script would take for a record.
            if (laps.size() == 0) {
                EXPECT_TRUE(r.Find("bestLap")->isNull());
            } else {
                EXPECT_DOUBLE_EQ(r.Find("bestLap")->asDouble(), best);
            }
            if (r.Find("finished")->asBool()) {
                // Rounding to the millisecond can shift each lap and the total by up to 0.0005 s.
                // For two laps that is at most 0.0015 s, inside the 0.002 s allowed here.
                EXPECT_NEAR(sum, r.Find("totalTime")->asDouble(), 0.001 * laps.size()) << "the laps make the race";
            }
        }
    }
}

// stdout and stderr apart, as a pipe sees them.
int RunProgramSplit(const std::string& args, const std::string& out, const std::string& err) {
    // Unlike RunProgram, this keeps the streams in two files, so a log line that strays onto
    // stdout can be told from one on stderr.
    std::string command = std::string(PITLANE_BINARY) + " race " + args + " > " + out + " 2> " + err;
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A newline at the end of the text adds no empty line, but a blank line within it is kept, and the
// stdout check below would reject it.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What the race tool prints can be piped: stdout holds the header, the table, the race's messages and the
// throughput lines, nothing of the log (the save system's first-run line and profile go to stderr). The
// table is the race's own final standings: a speed-trap race ranks by the speeds taken through the traps,
// in the unit the messages give them; the header counts the laps raced.
TEST(RaceCommandProgram, PrintsTheRacesOwnStandingsAndNothingElseOnStdout) {
    struct Case {
        const char* args;
        const char* header;  // the first line, up to its seed
        int laps;
        bool ranksBySpeed;
    };
    const Case cases[] = {
        {"--track 0 --type SpeedTrap --laps 2 --opponents 3 --seed 1",
         "Race on track 0, SpeedTrap, 2 lap(s), 4 racers, seed 1", 2, true},
        // Three racers: one knocked out a lap, so two laps whatever was asked.
        {"--track 1 --type LapKnockout --laps 5 --opponents 2 --seed 1",
         "Race on track 1, LapKnockout, 2 lap(s), 3 racers, seed 1", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        TempDir dir;
        const std::string out = dir.path() + "/out.txt", err = dir.path() + "/err.txt", json = dir.path() + "/r.json";
        ASSERT_EQ(RunProgramSplit(std::string(c.args) + " --bench --json " + json, out, err), 0) << Read(err);
        const std::vector<std::string> lines = Lines(Read(out));
        ASSERT_GE(lines.size(), 3u);
        // Only the start of the line is compared, so whatever follows the seed is free to change.
        EXPECT_EQ(lines[0].rfind(c.header, 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("Pos  Name", 0), 0u) << lines[1];
        std::vector<std::string> rows;
        for (size_t k = 2; k < lines.size(); ++k) {
            const std::string& line = lines[k];
            // A table row is recognised by its leading position digit. The cast is needed because
            // isdigit is undefined for negative char values.
            const bool row = !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]));
            // A message line has a bracket, eight characters of time, a closing bracket at index
            // 9, a space, and its text from index 11. The length check comes first, so that the
            // indexing stays inside the line.
            const bool message = line.size() > 11 && line[0] == '[' && line[9] == ']';
            const bool bench = line.rfind("load: ", 0) == 0 || line.rfind("bench: ", 0) == 0;
            EXPECT_TRUE(row || message || bench) << "not the race's own: " << line;
            if (row) rows.push_back(line);
            if (message && line.find("+ ") == 11 && c.ranksBySpeed) {
                EXPECT_NE(line.find(" km/h"), std::string::npos) << "the shipped cars read km/h: " << line;
            }
        }
        EXPECT_NE(Read(err).find("No GameData found."), std::string::npos) << "the log goes to stderr";

        JsonValue::ParseResult parsed = JsonValue::Parse(Read(json));
        ASSERT_TRUE(parsed.ok);
        const JsonValue& racers = *parsed.value.Find("racers");
        // One row for each racer in the file; the loop below relies on this when it uses the same
        // index for both.
        ASSERT_EQ(rows.size(), racers.size());
        EXPECT_EQ(parsed.value.Find("laps")->asInt(), c.laps) << "the file agrees with the header";
        if (!c.ranksBySpeed) continue;
        // Higher than any speed in the table, so the first row passes and each later one is held
        // against the row above it.
        double previous = 1e9;
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_NE(rows[k].find(racers[k].Find("name")->asString()), std::string::npos) << rows[k];
            const size_t unit = rows[k].rfind(" km/h");
            ASSERT_NE(unit, std::string::npos) << rows[k];
            // Takes the number in front of the unit. In a row ending "212.5 km/h", unit is the
            // space before km/h; searching back from the character before it finds the space ahead
            // of 212.5, and stod reads from there and stops at the next space.
            const double speed = std::stod(rows[k].substr(rows[k].rfind(' ', unit - 1) + 1));
            EXPECT_LE(speed, previous) << rows[k];
            previous = speed;
        }
    }
}

}  // namespace
