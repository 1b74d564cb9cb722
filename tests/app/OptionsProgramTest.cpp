/*
 * Runs the built game as a separate process and judges it by its exit status, its printed lines
 * and the files it leaves behind. Each test makes a temporary home, writes any settings or scripts
 * into it, then calls that home like a function to start the program there. Runs from the same
 * home share its files, which the log test depends on. The statuses expected are 2 for a refused
 * command line, 1 for a start that fails on bad project settings and 0 for a run that finishes,
 * even with warnings.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/EngineTest.h"
#include "support/ProgramRun.h"

namespace {

// The game program run in a home of its own: its save, config and log folders are inside `home`.
class ProgramHome {
public:
    struct Run {
        int status = -1;
        std::string output;  // stdout and stderr

        // How many lines contain the fragment.
        int Lines(const std::string& fragment) const {
            std::istringstream lines(output);
            int count = 0;
            // A line holding the fragment twice counts once, and 0 means it was not printed at
            // all, so comparing with 1 also catches a message that is repeated.
            for (std::string line; std::getline(lines, line);)
                if (line.find(fragment) != std::string::npos) ++count;
            return count;
        }
    };

    // Starts one run in this home and returns its result; files from earlier calls are still
    // there. The environment is given as NAME=value text.
    Run operator()(const std::string& arguments, const std::string& environment = "") const {
        ProgramRun ran = RunProgramIn(home_.path(), PITLANE_BINARY, arguments, environment);
        return Run{ran.status, ran.output};
    }

    // Creates the folders on the way, replaces a file that is already there and returns the full
    // path, ready to be put into an argument.
    std::string Write(const std::string& relative, const std::string& text) const {
        std::filesystem::path path = std::filesystem::path(home_.path()) / relative;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a program run can read it.
        std::ofstream(path) << text;
        return path.string();
    }
    std::string path(const std::string& relative) const { return home_.path() + "/" + relative; }
    // A file that can't be opened gives an empty string and no failure of its own, so callers have
    // to check for the text they expect.
    std::string Read(const std::string& relative) const {
        std::ifstream file(path(relative));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    TempDir home_;
};

TEST(ProgramOptions, BadCommandLinesStopWithStatusTwoAndOneLine) {
    ProgramHome pitlane;
    // An ordinary file serves two cases below: given as the data folder it is not a folder, and
    // `/saves` beneath it can't be made.
    std::string notAFolder = pitlane.Write("file.txt", "not a folder");
    // This is well-formed JSON with a word where the time belongs, so the refusal has to come from
    // checking the events, not from parsing.
    std::string badScript = pitlane.Write("bad.json", R"({"events": [{"t": "soon", "key": "W"}]})");
    struct Case {
        std::string arguments;
        std::string line;
    };
    const Case cases[] = {
        {"--headless=1", "pitlane: --headless takes no value, got '--headless=1'"},
        {"--version=x", "pitlane: --version takes no value, got '--version=x'"},
        {"--help=me", "pitlane: --help takes no value, got '--help=me'"},
        {"--headless --frame-dt 1e-45 --quit-after 1",
         "pitlane: --frame-dt needs seconds from 0.0001 to 0.1, got '1e-45'"},
        {"--headless --frame-dt 0.5", "pitlane: --frame-dt needs seconds from 0.0001 to 0.1, got '0.5'"},
        {"--headless --scene Demo --quit-after 1 --screenshot s.png --at 2",
         "pitlane: --at 2 is later than --quit-after 1: the run ends before that frame"},
        {"--headless --scene Demo --quit-after 1 --input-script " + pitlane.path("missing.json"),
         "pitlane: --input-script: " + pitlane.path("missing.json") + ": cannot be read"},
        {"--headless --scene Demo --quit-after 1 --input-script " + badScript, "pitlane: --input-script: " + badScript},
        {"--headless --scene Demo --quit-after 1 --data-dir " + notAFolder,
         "pitlane: --data-dir " + notAFolder + " is not a folder"},
        {"--headless --scene Demo --quit-after 1 --data-dir " + notAFolder + "/saves",
         "pitlane: --data-dir " + notAFolder + "/saves cannot be made"},
    };
    for (const Case& c : cases) {
        ProgramHome::Run run = pitlane(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
        // The fragment may be just the start of the line, as for the bad script, where only the
        // option and the path are compared.
        EXPECT_EQ(run.Lines(c.line), 1) << c.arguments << "\n" << run.output;
        EXPECT_EQ(run.Lines("pitlane: "), 1) << "one line, not a page: " << run.output;
        EXPECT_EQ(run.output.find("Demo:"), std::string::npos) << "nothing ran: " << run.output;
    }
    // All the cases ran in this one home, so a single look at the end covers every one of them.
    EXPECT_FALSE(std::filesystem::exists(pitlane.path("state/pitlane/pitlane.log"))) << "refused before the log opens";
}

TEST(ProgramOptions, BadSettingsWarnOnceAndTheRunGoesOn) {
    ProgramHome pitlane;
    // One known name with a value of the wrong type and one unknown name: both are reported in
    // every run below, next to the warning for `--set`.
    pitlane.Write("config/pitlane/settings.json", R"({"windowHeight": "tall", "sfxVolume": 3})");
    struct Case {
        std::string set;
        std::string line;
    };
    // The messages show how a `--set` value is read: 9 and -5 are reported as numbers, while abc
    // and yes come back in quotes as strings.
    const Case cases[] = {
        {"raceTrack=9",
         "[warning] --set raceTrack=9: raceTrack needs a whole number from 0 to 4, got 9; the scene's choice stays"},
        {"windowWidth=abc",
         "[warning] --set windowWidth=abc: windowWidth needs a whole number from 64 to 65535, got \"abc\"; keeping "
         "1280"},
        {"windowWidth=-5",
         "[warning] --set windowWidth=-5: windowWidth needs a whole number from 64 to 65535, got -5; keeping 1280"},
        {"fullscreen=yes",
         "[warning] --set fullscreen=yes: fullscreen needs true or false, got \"yes\"; keeping false"},
        {"httpTimeoutMs=-1",
         "[warning] --set httpTimeoutMs=-1: httpTimeoutMs needs a whole number of at least 1 ms, got -1; keeping "
         "10000"},
        {"foo=bar", "[warning] --set foo: not a known setting"},
    };
    const std::string userFile = pitlane.path("config/pitlane/settings.json");
    for (const Case& c : cases) {
        ProgramHome::Run run = pitlane("--headless --scene Demo --quit-after 0.2 --seed 3 --set " + c.set);
        EXPECT_EQ(run.status, 0) << c.set << "\n" << run.output;
        EXPECT_EQ(run.Lines(c.line), 1) << c.set << "\n" << run.output;
        EXPECT_EQ(run.Lines("[warning] " + userFile +
                            ": windowHeight needs a whole number from 64 to 65535, got \"tall\"; keeping 720"),
                  1)
            << run.output;
        EXPECT_EQ(run.Lines("[warning] " + userFile + ": sfxVolume: not a known setting"), 1) << run.output;
        // Two warnings come from the user's file and one from `--set`.
        EXPECT_EQ(run.Lines("[warning]"), 3) << "nothing else warns: " << run.output;
        EXPECT_EQ(run.Lines("Demo: Runner starts"), 1) << run.output;
    }
}

TEST(ProgramOptions, AFixedStepOutsideItsRangeStopsTheGameBeforeItStarts) {
    // 1e-300 is 0 as a float and the frame loop used to spin for ever; 1e-7 took a minute per game second.
    for (const char* step : {"1e-300", "1e-7", "0.5"}) {
        ProgramHome pitlane;
        std::string assets = pitlane.path("assets");
        // The test edits the project file, so it works on a copy and leaves the source assets
        // alone.
        std::filesystem::copy(PITLANE_SOURCE_ASSETS, assets, std::filesystem::copy_options::recursive);
        std::string project = pitlane.Read("assets/project.json");
        size_t at = project.find("\"fixedTimestep\": 0.02");
        // The search needs the exact text, spacing included. If the shipped step changes, the test
        // stops here, before replace would throw on a position of npos.
        ASSERT_NE(at, std::string::npos);
        project.replace(at, std::string("\"fixedTimestep\": 0.02").size(), std::string("\"fixedTimestep\": ") + step);
        pitlane.Write("assets/project.json", project);

        // The variable points the program at the edited copy.
        ProgramHome::Run run = pitlane("--headless --scene Demo --quit-after 1", "PITLANE_ASSETS=" + assets);
        EXPECT_EQ(run.status, 1) << step << "\n" << run.output;
        EXPECT_EQ(run.Lines("[error] " + assets + "/project.json: /fixedTimestep: expected seconds from 0.0001 to 0.1"),
                  1)
            << run.output;
        EXPECT_EQ(run.Lines("[error] cannot start without the project settings"), 1) << run.output;
        EXPECT_EQ(run.Lines("Demo:"), 0) << run.output;
    }
}

TEST(ProgramOptions, TopLevelHelpNamesTheRaceCommandControlsAndEnvironment) {
    ProgramHome pitlane;
    ProgramHome::Run help = pitlane("--help");
    ASSERT_EQ(help.status, 0);
    for (const char* part :
         {"pitlane race", "pitlane race --help", "raceTrack=N",
          "track of the free race (GamePlay2): a whole number from 0 to 4", "windowWidth=N", "Controls",
          "Escape / Start", "Up or W / right trigger", "F11", "F10", "--frame-dt SECONDS", "0.0001 to 0.1"})
        EXPECT_NE(help.output.find(part), std::string::npos) << part;
    // Every variable the program reads.
    for (const char* variable :
         {"PITLANE_ASSETS", "PITLANE_AUDIO", "PITLANE_OFFSCREEN", "PITLANE_FONT_DIR", "XDG_DATA_HOME",
          "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "HOME", "PULSE_SERVER", "ALSOFT_DRIVERS"})
        EXPECT_NE(help.output.find(variable), std::string::npos) << variable;
}

TEST(ProgramOptions, AScreenshotAtTheLastMomentIsWritten) {
    ProgramHome pitlane;
    // Both times are 0.5, the latest moment `--at` allows, so the picture has to be taken before
    // the run ends on that same time.
    ProgramHome::Run run =
        pitlane("--headless --scene Demo --quit-after 0.5 --at 0.5 --screenshot " + pitlane.path("last.png"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.Lines("screenshot: wrote " + pitlane.path("last.png")), 1) << run.output;
}

TEST(ProgramOptions, AWindowLargerThanTheDisplayIsShrunkToIt) {
    ProgramHome pitlane;
    // SDL's offscreen driver stands in for a display (1024 x 768) where there is none.
    ProgramHome::Run run = pitlane("--scene Demo --quit-after 0.3 --at 0.2 --screenshot " + pitlane.path("big.png") +
                                       " --set windowWidth=20000 --set windowHeight=20000",
                                   "SDL_VIDEODRIVER=offscreen");
    // Without a window the checks below would say nothing about shrinking, so the test stops here.
    ASSERT_EQ(run.Lines("render: OpenGL window"), 1) << "no window to test with: " << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.Lines("[warning] window: 20000 x 20000 is larger than the display offers"), 1) << run.output;
    EXPECT_EQ(run.Lines("[error]"), 0) << run.output;
    EXPECT_EQ(run.Lines("screenshot: wrote " + pitlane.path("big.png")), 1) << run.output;
}

TEST(ProgramOptions, TheLogTimesEveryLineAndKeepsTheLastFewRuns) {
    ProgramHome pitlane;
    // Seven runs are more than the log keeps, and the seed of each, 0 to 6, marks its header, so
    // the test can tell which runs are left.
    for (int run = 0; run < 7; ++run)
        ASSERT_EQ(pitlane("--headless --scene Demo --quit-after 0.1 --seed " + std::to_string(run)).status, 0);
    std::string log = pitlane.Read("state/pitlane/pitlane.log");
    std::istringstream lines(log);
    const std::regex timed(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z .+)");
    // The group captures a single digit, so the seeds must stay below 10.
    const std::regex header(
        R"(^=== \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z pitlane \S+, arguments: --headless --scene Demo --quit-after 0\.1 --seed (\d), renderer: null$)");
    std::vector<std::string> seeds;
    for (std::string line; std::getline(lines, line);) {
        // Headers are tried first: they start with `===`, so they would fail the pattern for timed
        // lines that every other line must match.
        std::smatch match;
        if (std::regex_match(line, match, header))
            seeds.push_back(match[1]);
        else
            EXPECT_TRUE(std::regex_match(line, timed)) << line;
    }
    // The four runs before the last one are kept, oldest first.
    EXPECT_EQ(seeds, (std::vector<std::string>{"2", "3", "4", "5", "6"})) << log;
    // Headers alone would satisfy the checks above; this shows that the runs' own messages reach
    // the file too.
    EXPECT_NE(log.find("Demo: Runner starts"), std::string::npos);
}

}  // namespace
