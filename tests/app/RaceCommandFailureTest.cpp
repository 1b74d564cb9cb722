#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/json/JsonValue.h"
#include "support/EngineTest.h"

namespace {

namespace fs = std::filesystem;

struct Finished {
    int status = -1;
    std::string out, err;
};

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `pitlane race ARGS`, with `environment` ("NAME=value ...") in front.
Finished RaceProgram(const std::string& args, const std::string& environment = "") {
    TempDir dir;
    const std::string out = dir.path() + "/out.txt", err = dir.path() + "/err.txt";
    const std::string command =
        environment + " " + std::string(PITLANE_BINARY) + " race " + args + " > " + out + " 2> " + err;
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(out), Read(err)};
}

size_t CountLines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// Every bad command line is refused before anything runs: status 2 and one line that names the option.
TEST(RaceCommandFailures, BadCommandLinesAreRefusedWithOneLine) {
    TempDir dir;
    const std::string file = dir.path() + "/a-file";
    std::ofstream(file) << "not a folder";
    struct Case {
        std::string args;
        std::string line;  // the start of the one line on stderr
    };
    const Case cases[] = {
        {"--json ''", "pitlane race: --json expects a file name, got ''"},
        {"--data-dir ''", "pitlane race: --data-dir expects a folder, got ''"},
        {"--track ' 1'", "pitlane race: --track expects 0 to 4, got ' 1'"},
        {"--data-dir " + file, "pitlane race: --data-dir " + file + " is not a folder"},
        {"--json " + dir.path(), "pitlane race: --json " + dir.path() + " is a folder, not a file"},
        {"--opponents 100", "pitlane race: --opponents expects 1 to 99, got '100'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Finished run = RaceProgram(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind(c.line, 0), 0u) << run.err;
        EXPECT_EQ(CountLines(run.err), 1u) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(Read(file), "not a folder");
}

TEST(RaceCommandFailures, HelpListsTheRaceOptions) {
    const Finished run = RaceProgram("--help");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("usage: pitlane race", 0), 0u) << run.out;
    for (const char* option : {"--track", "--type", "--laps", "--opponents", "--difficulty", "--car", "--seed",
                               "--time-limit", "--json", "--bench", "--data-dir", "Exit status"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    EXPECT_EQ(run.err, "");
}

// The vehicle the player's racer drives in a one-lap race on `dataDir`.
std::string PlayersVehicle(const std::string& dataDir, const std::string& car) {
    TempDir dir;
    const std::string json = dir.path() + "/r.json";
    const Finished run = RaceProgram("--track 0 --laps 1 --opponents 1 --time-limit 600 --data-dir " + dataDir +
                                     (car.empty() ? "" : " --car " + car) + " --json " + json);
    EXPECT_EQ(run.status, 0) << run.err;
    JsonValue::ParseResult parsed = JsonValue::Parse(Read(json));
    if (!parsed.ok) return "no results: " + run.err;
    const JsonValue& racers = *parsed.value.Find("racers");
    for (size_t k = 0; k < racers.size(); ++k)
        if (racers[k].Find("player")->asBool()) return racers[k].Find("vehicle")->asString();
    return "no player";
}

// --car picks the car of that race whatever the saved profile has chosen, and a car that is not in the
// garage is refused before the save folder is touched: the next race is the same as before.
TEST(RaceCommandFailures, CarChoosesTheCarAndABadOneLeavesTheSaveAsItWas) {
    TempDir data;
    const std::string first = PlayersVehicle(data.path(), "2");
    const std::string second = PlayersVehicle(data.path(), "1");
    EXPECT_NE(first, second) << "the second race's --car wins over what the folder holds";
    const std::string plain = PlayersVehicle(data.path(), "");

    std::vector<std::pair<std::string, std::string>> before;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data.path()))
        if (entry.is_regular_file()) before.push_back({entry.path().string(), Read(entry.path().string())});
    ASSERT_FALSE(before.empty());
    const Finished refused = RaceProgram("--track 0 --laps 1 --opponents 1 --car 7 --data-dir " + data.path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--car 7 is not in the garage (0 to 5)"), std::string::npos) << refused.err;
    for (const auto& [path, bytes] : before) EXPECT_EQ(Read(path), bytes) << path << " was written";
    EXPECT_EQ(PlayersVehicle(data.path(), ""), plain) << "no car chosen: the same car as before the refusal";
}

// A copy of the game's assets, changed by `change`, for the program to run on.
class BrokenAssets {
public:
    explicit BrokenAssets(const std::function<void(const std::string&)>& change) {
        fs::copy(PITLANE_SOURCE_ASSETS, dir_.path() + "/assets", fs::copy_options::recursive);
        change(dir_.path() + "/assets");
    }
    std::string environment() const { return "PITLANE_ASSETS=" + dir_.path() + "/assets"; }

private:
    TempDir dir_;
};

// A race that cannot be run ends at once with its error and status 2, instead of idling to the time
// limit and reporting a race.
TEST(RaceCommandFailures, ASceneOrTrackThatCannotRaceEndsWithStatusTwo) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        const char* error;
    };
    const Case cases[] = {
        {"a track file that does not parse",
         [](const std::string& assets) {
             std::ofstream(assets + "/tracks/track0_harbour_loop.track.json") << "{\"name\": \"broken\"";
         },
         "pitlane race: the race on track 0 could not be set up: Track not built: "},
        {"a track file with a control point typed 65 km out",
         [](const std::string& assets) {
             const std::string path = assets + "/tracks/track0_harbour_loop.track.json";
             std::string track = Read(path);
             const std::string point = "[0.0, 0.0, 100.0]";
             const size_t at = track.find(point);
             ASSERT_NE(at, std::string::npos);
             track.replace(at, point.size(), "[65000.0, 0.0, 100.0]");
             std::ofstream(path) << track;
         },
         "track0_harbour_loop.track.json: /points: the road spans 65"},
        {"a scene that does not parse",
         [](const std::string& assets) { std::ofstream(assets + "/scenes/GamePlay2.scene.json") << "{"; },
         "GamePlay2.scene.json: invalid JSON"},
        {"two tracks switched on at once",
         [](const std::string& assets) {
             const std::string path = assets + "/scenes/GamePlay2.scene.json";
             std::string scene = Read(path);
             // The scene file lists the five tracks off; the second one goes on.
             const std::string off = "\"active\": false";
             size_t at = scene.find(off, scene.find(off) + 1);
             ASSERT_NE(at, std::string::npos);
             scene.replace(at, off.size(), "\"active\": true");
             std::ofstream(path) << scene;
         },
         "pitlane race: 2 race controllers are active at once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrokenAssets assets(c.change);
        const Finished run = RaceProgram("--track 0 --laps 1 --opponents 1", assets.environment());
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("Race on track"), std::string::npos) << "no race is reported: " << run.out;
    }
}

TEST(RaceCommandFailures, ARaceUndecidedAtItsTimeLimitExitsWithStatusThree) {
    const Finished run = RaceProgram("--track 0 --laps 1 --opponents 1 --time-limit 20");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.out.find("time limit reached"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("pitlane race: 20 s of race time went by and the race was not decided"), std::string::npos)
        << run.err;
}

// A field bigger than the grid is cut to the grid with a warning that says how many were placed, and a
// big headless field fills no sound voices: no warning of busy voices.
TEST(RaceCommandFailures, ABigFieldSaysHowManyItPlacedAndKeepsNoSoundVoices) {
    const Finished run = RaceProgram("--track 3 --laps 1 --opponents 45 --seed 1 --time-limit 900");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string header = "Race on track 3, Circuit, 1 lap(s), ";
    ASSERT_EQ(run.out.rfind(header, 0), 0u) << run.out;
    const int placed = std::stoi(run.out.substr(header.size()));
    if (placed < 46) {
        EXPECT_NE(run.err.find("slots: 46 racers asked for, " + std::to_string(placed) + " placed."), std::string::npos)
            << run.err;
    } else {
        EXPECT_EQ(run.err.find("racers asked for"), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.err.find("voices are busy"), std::string::npos) << run.err;
}

}  // namespace
