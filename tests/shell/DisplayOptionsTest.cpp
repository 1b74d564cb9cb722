/*
 * Runs the display choices against a real settings file and checks three places where a choice
 * must show: the JSON on disk, the live settings and the labels in the menu scene. SetUp points
 * XDG_CONFIG_HOME at a temporary folder before the engine starts, and TearDown puts the variable
 * back once the engine has stopped. In between, WriteFile seeds the file, the test makes its
 * choices, and ReadFile fetches what was left on disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/json/JsonValue.h"
#include "platform/scene/SceneManager.h"
#include "platform/system/Settings.h"
#include "platform/ui/Text.h"
#include "shell/DisplayOptions.h"
#include "support/EngineTest.h"

namespace {

// The display choices are kept in the player's own settings file, here in a folder of the test's own.
class DisplayOptionsTest : public EngineTest {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Copied at once, because setenv may invalidate the pointer getenv returned. hadConfig_ is
        // kept apart so that a variable set to nothing is not confused with one that was not set.
        saved_ = old ? old : "";
        hadConfig_ = old != nullptr;
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        EngineTest::SetUp();
    }
    void TearDown() override {
        EngineTest::TearDown();
        if (hadConfig_)
            setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    std::string Path() const { return config_.path() + "/pitlane/settings.json"; }
    void WriteFile(const std::string& text) const {
        std::filesystem::create_directories(config_.path() + "/pitlane");
        // The stream is a temporary, so it is flushed and closed by the end of this statement and
        // the text is on disk before the next call.
        std::ofstream(Path()) << text;
    }
    std::string ReadFile() const {
        // A file that does not exist gives an empty string, not a failure.
        std::ifstream in(Path());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempDir config_;
    std::string saved_;
    bool hadConfig_ = false;
};

TEST_F(DisplayOptionsTest, ChoicesAreMergedIntoThePlayersFileAndTakeEffectForThisRun) {
    WriteFile(R"({"raceTrack": 2, "fullscreen": false})");
    ASSERT_TRUE(SceneManager::LoadSceneNow("MainManu"));
    Step();
    auto* display = Object::FindObjectOfType<DisplayOptions>();
    ASSERT_NE(display, nullptr);
    display->ToggleFullscreen();
    display->ResolutionSelect(2);
    // One call must end at false, so this also relies on vsync being on at the start.
    display->ToggleVSync();
    JsonValue::ParseResult kept = JsonValue::Parse(ReadFile());
    ASSERT_TRUE(kept.ok) << kept.error;
    EXPECT_EQ(kept.value.Find("raceTrack")->asInt(), 2);  // what the player had stays
    EXPECT_TRUE(kept.value.Find("fullscreen")->asBool());
    EXPECT_EQ(kept.value.Find("windowWidth")->asInt(), 1920);
    EXPECT_EQ(kept.value.Find("windowHeight")->asInt(), 1080);
    EXPECT_FALSE(kept.value.Find("vsync")->asBool());
    EXPECT_TRUE(Settings::GetBool("fullscreen"));
    EXPECT_EQ(display->fullscreenText->text, "Full screen: On");
    EXPECT_EQ(display->vsyncText->text, "VSync: Off");

    display->ResolutionSelect(9);  // not in the list: nothing changes
    EXPECT_EQ(Settings::GetInt("windowWidth"), 1920);
}

TEST_F(DisplayOptionsTest, AFileThePlayerBrokeIsLeftAsItIsAndAMissingOneIsCreated) {
    struct Case {
        const char* file;  // nullptr: none yet
        bool kept;
    };
    // A truncated object and a well-formed array are both refused: valid JSON is not enough, the
    // top level has to be an object.
    for (const Case& c : {Case{nullptr, true}, Case{"{\"vsync\": tru", false}, Case{"[1, 2]", false}}) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        // The whole folder goes, so the first case also needs Keep to create the folder.
        std::filesystem::remove_all(config_.path() + "/pitlane");
        if (c.file) WriteFile(c.file);
        log.Clear();
        EXPECT_EQ(DisplayOptions::Keep("fullscreen", JsonValue(true)), c.kept);
        if (c.kept) {
            EXPECT_TRUE(JsonValue::Parse(ReadFile()).value.Find("fullscreen")->asBool());
        } else {
            EXPECT_EQ(ReadFile(), c.file);
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "not kept"));
        }
    }
}

}  // namespace
