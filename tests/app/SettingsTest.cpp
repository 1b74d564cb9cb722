/*
 * Checks how Settings layers its values: a defaults file, then a user file, then "key=value"
 * overrides on top, read back through typed getters. Tests write small JSON files into a temporary
 * directory, load them and compare both the values and the exact log text, since a refused value
 * shows up only there and in what is kept. The later fixture loads the settings file that ships
 * with the game and holds it against the declared settings. Settings is static, so every test has
 * to load its own state before it reads or overrides anything.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/system/Settings.h"
#include "support/EngineTest.h"
#include "support/LogCapture.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // Returns the full path so that a call can be passed straight to Settings::Load.
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = dir_.path() + "/" + name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(path) << text;
        return path;
    }
    // The settings are static and outlive the fixture, so values loaded by one test would
    // otherwise still be there in the next.
    void TearDown() override { Settings::Clear(); }
    TempDir dir_;
    LogCapture log_;
};

TEST_F(SettingsTest, UserFileAndOverridesLayerOverTheDefaults) {
    SettingDecl adUrl;
    adUrl.key = "adUrl";
    // adUrl has to be declared before it is used, because an undeclared key draws a warning and
    // this test expects none until the misspelt key at its end.
    Settings::Declare(adUrl);
    std::string defaults = Write("defaults.json", R"({"vsync": true, "windowWidth": 1280, "adUrl": "https://a"})");
    std::string user = Write("user.json", R"({"windowWidth": 1920})");
    Settings::Load(defaults, user);
    EXPECT_EQ(Settings::GetInt("windowWidth"), 1920);
    EXPECT_TRUE(Settings::GetBool("vsync"));
    ASSERT_TRUE(Settings::ApplyOverride("vsync=false"));
    // Only the first "=" splits key from value; the one in "?x=1" belongs to the text.
    ASSERT_TRUE(Settings::ApplyOverride("adUrl=http://localhost:8080/ads?x=1"));
    // The fallback is true, so a false result can only come from the stored override.
    EXPECT_FALSE(Settings::GetBool("vsync", true));
    EXPECT_EQ(Settings::GetString("adUrl"), "http://localhost:8080/ads?x=1") << "text that is not JSON stays text";
    EXPECT_EQ(log_.Count(LogLevel::Warning), 0);
    // An unknown key still returns true; the warning is the only sign of the misspelling.
    ASSERT_TRUE(Settings::ApplyOverride("fulscreen=true"));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "--set fulscreen: not a known setting (did you mean fullscreen?)"));
}

TEST_F(SettingsTest, MissingUserFileIsFineButABadOneIsReported) {
    std::string defaults = Write("defaults.json", R"({"vsync": true})");
    Settings::Load(defaults, dir_.path() + "/absent.json");
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);
    // The word false is cut short, which makes the whole file invalid JSON rather than giving one
    // bad value.
    std::string bad = Write("bad.json", R"({"vsync": fals)");
    Settings::Load(defaults, bad);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "bad.json: invalid JSON"));
    EXPECT_TRUE(Settings::GetBool("vsync")) << "the defaults still apply";
}

TEST_F(SettingsTest, WrongTypesGiveTheFallback) {
    Settings::Load(Write("d.json", R"({"name": "Pitlane", "count": 3.6, "flag": 1})"), "");
    // Text is not turned into a number, so the caller's fallback of -1 comes back.
    EXPECT_EQ(Settings::GetInt("name", -1), -1);
    // A fraction is rounded, not cut: 3.6 gives 4, where truncation would give 3.
    EXPECT_EQ(Settings::GetInt("count"), 4);
    // The number 1 does not count as true; a conversion would return true here instead of the
    // fallback.
    EXPECT_FALSE(Settings::GetBool("flag", false));
    EXPECT_EQ(Settings::GetString("count"), "3.6");
    EXPECT_EQ(Settings::GetString("missing", "x"), "x");
}

}  // namespace

#include "platform/net/Http.h"

namespace {

TEST_F(SettingsTest, HttpLimitsComeFromTheSettings) {
    Settings::Load(Write("d.json", R"({"httpConnectTimeoutMs": 250})"), "");
    // The options are filled from the settings as they stand at this call, so the load has to come
    // first.
    HttpOptions options = HttpOptions::FromSettings();
    EXPECT_EQ(options.connectTimeoutMs, 250);
    EXPECT_EQ(options.totalTimeoutMs, 10000) << "unset: the default";
}

}  // namespace

#include "platform/scene/Assets.h"

namespace {

// The shipped settings file read with the declarations of the engine and the game.
class ShippedSettingsTest : public EngineTest {
protected:
    std::string shipped() const { return Assets::Path("settings.json"); }
    // Only the shipped defaults under them: no player's file.
    void Reload() {
        Settings::Load(shipped(), "");
        // Drops whatever the load itself logged, so that a test counts only the warnings of its
        // own later steps.
        log.Clear();
    }
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = dir_.path() + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    TempDir dir_;
};

TEST_F(ShippedSettingsTest, TheShippedFileHoldsOnlyDeclaredValuesThatFit) {
    // Loads directly instead of through Reload(), which would clear the very warnings this test
    // looks for.
    Settings::Load(shipped(), "");
    // Each warning becomes a failure of its own, so one run lists every bad entry in the shipped
    // file.
    for (const std::string& warning : log.Texts(LogLevel::Warning)) ADD_FAILURE() << warning;
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // The other direction: a declared key must be listed even if it has no value of its own, as
    // with raceTrack, which reads back as unset in the next test.
    for (const SettingDecl& decl : Settings::declared())
        EXPECT_TRUE(Settings::Has(decl.key)) << decl.key << " is declared but missing from the shipped file";
}

TEST_F(ShippedSettingsTest, EachBadValueGetsOneWarningAndTheLayerBelowStays) {
    struct Case {
        const char* assignment;
        const char* warning;  // the whole line; empty: accepted
        const char* key;
        const char* after;  // the value read back as text, "" for unset
    };
    // The part after "=" is read as JSON where it can be and as text otherwise, hence got "abc" in
    // quotes but got -5 without. A whole number may be written 1080.0, and keeps that spelling,
    // while 1280.5 is refused. null is refused for httpTimeoutMs but accepted for raceTrack, where
    // it means unset. A refusal names the value kept, or says that the scene's choice stays when
    // no layer holds one.
    const Case cases[] = {
        {"windowWidth=abc",
         "--set windowWidth=abc: windowWidth needs a whole number from 64 to 65535, got \"abc\"; keeping 1280",
         "windowWidth", "1280"},
        {"windowWidth=-5",
         "--set windowWidth=-5: windowWidth needs a whole number from 64 to 65535, got -5; keeping 1280", "windowWidth",
         "1280"},
        {"windowWidth=1280.5",
         "--set windowWidth=1280.5: windowWidth needs a whole number from 64 to 65535, got 1280.5; keeping 1280",
         "windowWidth", "1280"},
        {"windowWidth=1920", "", "windowWidth", "1920"},
        {"windowHeight=1080.0", "", "windowHeight", "1080.0"},
        {"windowHeight=20000", "", "windowHeight", "20000"},
        {"fullscreen=yes", "--set fullscreen=yes: fullscreen needs true or false, got \"yes\"; keeping false",
         "fullscreen", "false"},
        {"fullscreen=1", "--set fullscreen=1: fullscreen needs true or false, got 1; keeping false", "fullscreen",
         "false"},
        {"vsync=false", "", "vsync", "false"},
        {"httpTimeoutMs=-1",
         "--set httpTimeoutMs=-1: httpTimeoutMs needs a whole number of at least 1 ms, got -1; keeping 10000",
         "httpTimeoutMs", "10000"},
        {"httpConnectTimeoutMs=0",
         "--set httpConnectTimeoutMs=0: httpConnectTimeoutMs needs a whole number of at least 1 ms, got 0; keeping "
         "5000",
         "httpConnectTimeoutMs", "5000"},
        {"httpTimeoutMs=null",
         "--set httpTimeoutMs=null: httpTimeoutMs needs a whole number of at least 1 ms, got null; keeping 10000",
         "httpTimeoutMs", "10000"},
        {"httpMaxBodyBytes=-1",
         "--set httpMaxBodyBytes=-1: httpMaxBodyBytes needs a whole number of at least 0 bytes, got -1; keeping "
         "1048576",
         "httpMaxBodyBytes", "1048576"},
        {"debugDraw=3", "--set debugDraw=3: debugDraw needs a text, got 3; keeping \"\"", "debugDraw", ""},
        {"debugDraw=physics,ai", "", "debugDraw", "physics,ai"},
        {"raceTrack=9",
         "--set raceTrack=9: raceTrack needs a whole number from 0 to 4, got 9; the scene's choice stays", "raceTrack",
         ""},
        {"raceTrack=-1",
         "--set raceTrack=-1: raceTrack needs a whole number from 0 to 4, got -1; the scene's choice stays",
         "raceTrack", ""},
        {"raceTrack=4", "", "raceTrack", "4"},
        {"raceTrack=null", "", "raceTrack", ""},
        {"raceOpponents=100",
         "--set raceOpponents=100: raceOpponents needs a whole number from 1 to 99, got 100; the scene's choice stays",
         "raceOpponents", ""},
        {"raceLaps=0",
         "--set raceLaps=0: raceLaps needs a whole number from 1 to 1000, got 0; the scene's choice stays", "raceLaps",
         ""},
        {"raceDifficulty=insane",
         "--set raceDifficulty=insane: raceDifficulty needs easy, medium or hard (or 0 to 2), got \"insane\"; the "
         "scene's choice stays",
         "raceDifficulty", ""},
        {"raceDifficulty=3",
         "--set raceDifficulty=3: raceDifficulty needs easy, medium or hard (or 0 to 2), got 3; the scene's choice "
         "stays",
         "raceDifficulty", ""},
        {"raceDifficulty=hard", "", "raceDifficulty", "hard"},
        {"raceType=Drift", "", "raceType", "Drift"},
        {"raceType=2",
         "--set raceType=2: raceType needs Circuit, LapKnockout, TimeTrial, SpeedTrap, Checkpoints, Elimination or "
         "Drift, got 2; the scene's choice stays",
         "raceType", ""},
        {"raceDifficulty=2", "", "raceDifficulty", "2"},
    };
    for (const Case& c : cases) {
        // Each case starts again from the shipped values and an empty log, so an override accepted
        // earlier cannot pass for the value kept.
        Reload();
        // True even for a value that is refused; the refusal is seen in the warning and in the
        // value read back.
        ASSERT_TRUE(Settings::ApplyOverride(c.assignment)) << c.assignment;
        std::vector<std::string> warnings = log.Texts(LogLevel::Warning);
        if (*c.warning) {
            // Has to stop the test on a mismatch, since the next line indexes the first warning.
            ASSERT_EQ(warnings.size(), 1u) << c.assignment;
            EXPECT_EQ(warnings[0], c.warning);
        } else {
            EXPECT_TRUE(warnings.empty()) << c.assignment << ": " << ::testing::PrintToString(warnings);
        }
        // GetString gives numbers and booleans as text too, so one column of expected values
        // serves every type.
        EXPECT_EQ(Settings::GetString(c.key), c.after) << c.assignment;
    }
}

TEST_F(ShippedSettingsTest, TheValueKeptIsTheNearestLayerThatFits) {
    // Two values fit and one does not. The refused fullscreen leaves the shipped false in place
    // without affecting its neighbours.
    std::string user = Write("settings.json", R"({"windowWidth": 1920, "raceTrack": 3, "fullscreen": "yes"})");
    Settings::Load(shipped(), user);
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              std::vector<std::string>{user + ": fullscreen needs true or false, got \"yes\"; keeping false"});
    log.Clear();
    // The refused override falls back to the user's 1920, not to the shipped 1280. In the same way
    // raceTrack=7 keeps the user's 3 instead of leaving the choice to the scene.
    ASSERT_TRUE(Settings::ApplyOverride("windowWidth=wide"));
    ASSERT_TRUE(Settings::ApplyOverride("raceTrack=7"));
    EXPECT_EQ(
        log.Texts(LogLevel::Warning),
        (std::vector<std::string>{
            "--set windowWidth=wide: windowWidth needs a whole number from 64 to 65535, got \"wide\"; keeping 1920",
            "--set raceTrack=7: raceTrack needs a whole number from 0 to 4, got 7; keeping 3"}));
    EXPECT_EQ(Settings::GetInt("windowWidth"), 1920);
    EXPECT_EQ(Settings::GetInt("raceTrack"), 3);
    EXPECT_FALSE(Settings::GetBool("fullscreen", true));
}

TEST_F(ShippedSettingsTest, AnUnknownKeyInAFileWarnsAsOnTheCommandLine) {
    std::string user = Write("settings.json", R"({"fulscreen": true, "colour": "red", "vsync": false})");
    Settings::Load(shipped(), user);
    // The warnings follow the order of the members in the file, fulscreen before colour, which is
    // not alphabetical. No suggestion is given for colour.
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              (std::vector<std::string>{user + ": fulscreen: not a known setting (did you mean fullscreen?)",
                                        user + ": colour: not a known setting"}));
    EXPECT_FALSE(Settings::GetBool("vsync", true)) << "the known members still apply";
    log.Clear();
    // For an unknown key the warning names the key alone, while a bad value has its whole
    // assignment repeated.
    ASSERT_TRUE(Settings::ApplyOverride("raceTrak=2"));
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              std::vector<std::string>{"--set raceTrak: not a known setting (did you mean raceTrack?)"});
}

TEST_F(ShippedSettingsTest, HelpGivesEachSettingTheRangeItIsCheckedAgainst) {
    std::string help = Settings::HelpText();
    for (const SettingDecl& decl : Settings::declared()) {
        // The leading spaces and the "=" tie the match to the start of an entry, for example "
        // raceTrack=N", so a key that is part of a longer name does not match.
        std::string line = "  " + decl.key + "=" + decl.placeholder;
        size_t at = help.find(line);
        ASSERT_NE(at, std::string::npos) << decl.key;
        // Cuts out the rest of this one line, so the range of another setting cannot satisfy the
        // check. On a last line without a newline the length is huge and substr stops at the end
        // of the text.
        std::string rest = help.substr(at, help.find('\n', at) - at);
        EXPECT_NE(rest.find(decl.Describe()), std::string::npos) << rest;
    }
    // The loop compares the help only with the declarations and would pass if there were none;
    // these literals pin one real entry.
    EXPECT_NE(help.find("raceTrack=N"), std::string::npos);
    EXPECT_NE(help.find("a whole number from 0 to 4"), std::string::npos) << help;
}

}  // namespace
