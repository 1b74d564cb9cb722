/*
 * Launches the game program headless with a fixed seed, has it write its screen texts to a JSON
 * file at a chosen moment, and checks what a player would read. Each dump comes from a separate
 * process with a fresh home directory, so a later moment is a new run from the start, not a
 * continuation. The lookups search the dump's "texts" array by path, and a path that is absent
 * counts as an element not on screen.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/json/JsonValue.h"
#include "support/EngineTest.h"
#include "support/ProgramRun.h"

namespace {

// The shipped race scene run headless by the game program, its screen written by --dump-ui.
class ShippedHud : public ::testing::Test {
protected:
    // Runs the game up to `at` seconds and returns the parsed screen. Quitting half a second later
    // leaves room for the dump: 4.5 gives "--at 4.500000 --quit-after 5.000000". Checks here are
    // EXPECTs because gtest's fatal ASSERTs need a function returning void, so after a failure the
    // caller carries on with whatever value the parser returned.
    JsonValue Dump(const std::string& settings, double at) {
        // The dump is written inside this directory, so it has to live until the file has been
        // read.
        TempDir home;
        const std::string file = home.path() + "/ui.json";
        ProgramRun run = RunProgramIn(home.path(), PITLANE_BINARY,
                                      "--headless --scene GamePlay2 --seed 3 " + settings + " --dump-ui " + file +
                                          " --at " + std::to_string(at) + " --quit-after " + std::to_string(at + 0.5));
        const std::string& output = run.output;
        int status = run.status;
        EXPECT_EQ(status, 0) << output;
        std::ifstream in(file);
        std::stringstream text;
        // If the program wrote no file, the text stays empty and the parse check reports it along
        // with the program's output.
        text << in.rdbuf();
        JsonValue::ParseResult parsed = JsonValue::Parse(text.str());
        EXPECT_TRUE(parsed.ok) << parsed.error << "\n" << output;
        return parsed.value;
    }

    // The text at a path, or "<none>" when the dump lists nothing there.
    static std::string TextAt(const JsonValue& dump, const std::string& path) {
        // A linear search in which the first matching entry wins. Each entry must have a "path",
        // because the result of Find is dereferenced directly.
        if (const JsonValue* texts = dump.Find("texts"))
            for (size_t k = 0; k < texts->size(); ++k)
                if ((*texts)[k].Find("path")->asString() == path) return (*texts)[k].Find("text")->asString();
        return "<none>";
    }

    // Gives the whole entry, for its colour and rectangle. The pointer leads into `dump` and is
    // valid only as long as that value lives.
    static const JsonValue* EntryAt(const JsonValue& dump, const std::string& path) {
        if (const JsonValue* texts = dump.Find("texts"))
            for (size_t k = 0; k < texts->size(); ++k)
                if ((*texts)[k].Find("path")->asString() == path) return &(*texts)[k];
        return nullptr;
    }
};

TEST_F(ShippedHud, CountdownRacingAndKnockOutShowWhatThePlayerWouldSee) {
    const std::string race = "--set raceOpponents=3 --set raceLaps=2";
    JsonValue countdown = Dump(race, 4.5);
    EXPECT_EQ(countdown.Find("scene")->asString(), "GamePlay2");
    EXPECT_NEAR(countdown.Find("time")->asDouble(), 4.5, 0.05);
    EXPECT_EQ(TextAt(countdown, "Canvas/RacePanel/Countdown"), "3");
    EXPECT_EQ(TextAt(countdown, "Canvas/RacePanel/Lap"), "LAP :1/2");
    EXPECT_EQ(TextAt(countdown, "Canvas/RacePanel/Rank").rfind("POS :", 0), 0u);
    EXPECT_EQ(TextAt(countdown, "Canvas/RacePanel/Rank").substr(6), "/4");
    EXPECT_EQ(TextAt(countdown, "Canvas/RacePanel/BestLapTime"), "Best --:--:--");
    EXPECT_EQ(TextAt(countdown, "Canvas/RacePanel/PreviousLapTime"), "Last --:--:--");
    EXPECT_EQ(TextAt(countdown, "Canvas/PausePanel/Box/Title"), "<none>") << "the pause screen is hidden";
    // The player's standings row is green; the rectangle is in window pixels from the top-left.
    bool playerRow = false;
    for (int row = 1; row <= 4; ++row) {
        const JsonValue* name = EntryAt(countdown, "Canvas/RacePanel/Standings/Row" + std::to_string(row) + "/Name");
        ASSERT_NE(name, nullptr) << "four racers, four rows";
        // The channels are red, green, blue from 0 to 1; low red with high green tells the
        // player's row apart.
        const JsonValue& colour = *name->Find("color");
        if (name->Find("text")->asString() == "You") {
            playerRow = true;
            EXPECT_LT(colour[0].asDouble(), 0.5);
            EXPECT_GT(colour[1].asDouble(), 0.9);
        }
        const JsonValue& rect = *name->Find("rect");
        EXPECT_GT(rect[1].asDouble(), 100) << "below the position box";
        EXPECT_LT(rect[1].asDouble(), 720);
    }
    EXPECT_TRUE(playerRow);
    // A field of four must not leave a fifth row on screen.
    EXPECT_EQ(TextAt(countdown, "Canvas/RacePanel/Standings/Row5/Name"), "<none>");

    JsonValue racing = Dump(race, 12);
    EXPECT_EQ(TextAt(racing, "Canvas/RacePanel/Countdown"), "<none>");
    // The prefix fits any lap time below ten seconds, such as 00:04, so the exact start of the
    // race is not pinned down.
    EXPECT_EQ(TextAt(racing, "Canvas/RacePanel/CurrentLapTime").rfind("CURRENT :00:0", 0), 0u);
    EXPECT_NE(TextAt(racing, "Canvas/RacePanel/TotalTime"), "00:00:00") << "the race clock runs";
    const std::string speed = TextAt(racing, "Canvas/RacePanel/Speedometer/Speed");
    // Either unit passes, as the test does not set which one is shown.
    EXPECT_TRUE(speed.ends_with("KPH") || speed.ends_with("MPH")) << speed;

    // Parked on the grid, the player is the first to go when the elimination clock runs out.
    JsonValue out = Dump(race + " --set raceType=Elimination", 75);
    EXPECT_EQ(TextAt(out, "Canvas/FailRacePanel/Box/Title"), "ELIMINATED");
    EXPECT_EQ(TextAt(out, "Canvas/FailRacePanel/Box/Reason"), "You were eliminated from the race.");
    EXPECT_EQ(TextAt(out, "Canvas/FailRacePanel/Box/Restart/Label"), "RESTART");
    // The race panel's texts are gone once the fail panel is up.
    EXPECT_EQ(TextAt(out, "Canvas/RacePanel/Rank"), "<none>");
}

TEST_F(ShippedHud, EveryRaceTypeOpensWithItsOwnLayout) {
    // Only the start of each text is compared, so totals such as the number of checkpoints or laps
    // stay free to change.
    struct Case {
        const char* type;
        const char* path;
        const char* prefix;
    } cases[] = {{"Checkpoints", "Canvas/RacePanel/Lap", "CP 0/"},
                 {"SpeedTrap", "Canvas/RacePanel/Lap", "LAP :1/"},
                 {"Drift", "Canvas/RacePanel/Lap", "Lap 1/"},
                 {"Elimination", "Canvas/RacePanel/CurrentLapTime", "TIME LEFT00:"}};
    for (const Case& c : cases) {
        // raceType is the only setting that differs between the runs, so a different text comes
        // from the race type alone.
        JsonValue dump = Dump(std::string("--set raceOpponents=3 --set raceType=") + c.type, 9);
        EXPECT_EQ(TextAt(dump, c.path).rfind(c.prefix, 0), 0u) << c.type << ": " << TextAt(dump, c.path);
    }
}

}  // namespace
