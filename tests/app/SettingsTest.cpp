#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/system/Settings.h"
#include "support/EngineTest.h"
#include "support/LogCapture.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = dir_.path() + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    void TearDown() override { Settings::Clear(); }
    TempDir dir_;
    LogCapture log_;
};

TEST_F(SettingsTest, UserFileAndOverridesLayerOverTheDefaults) {
    std::string defaults = Write("defaults.json", R"({"vsync": true, "windowWidth": 1280, "adUrl": "https://a"})");
    std::string user = Write("user.json", R"({"windowWidth": 1920})");
    Settings::Load(defaults, user);
    EXPECT_EQ(Settings::GetInt("windowWidth"), 1920);
    EXPECT_TRUE(Settings::GetBool("vsync"));
    ASSERT_TRUE(Settings::ApplyOverride("vsync=false"));
    ASSERT_TRUE(Settings::ApplyOverride("adUrl=http://localhost:8080/ads?x=1"));
    EXPECT_FALSE(Settings::GetBool("vsync", true));
    EXPECT_EQ(Settings::GetString("adUrl"), "http://localhost:8080/ads?x=1") << "text that is not JSON stays text";
    EXPECT_EQ(log_.Count(LogLevel::Warning), 0);
    ASSERT_TRUE(Settings::ApplyOverride("fulscreen=true"));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "--set fulscreen: not a known setting"));
}

TEST_F(SettingsTest, MissingUserFileIsFineButABadOneIsReported) {
    std::string defaults = Write("defaults.json", R"({"vsync": true})");
    Settings::Load(defaults, dir_.path() + "/absent.json");
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);
    std::string bad = Write("bad.json", R"({"vsync": fals)");
    Settings::Load(defaults, bad);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "bad.json: invalid JSON"));
    EXPECT_TRUE(Settings::GetBool("vsync")) << "the defaults still apply";
}

TEST_F(SettingsTest, WrongTypesGiveTheFallback) {
    Settings::Load(Write("d.json", R"({"name": "Pitlane", "count": 3.6, "flag": 1})"), "");
    EXPECT_EQ(Settings::GetInt("name", -1), -1);
    EXPECT_EQ(Settings::GetInt("count"), 4);
    EXPECT_FALSE(Settings::GetBool("flag", false));
    EXPECT_EQ(Settings::GetString("count"), "3.6");
    EXPECT_EQ(Settings::GetString("missing", "x"), "x");
}

}  // namespace

#include "platform/net/Http.h"

namespace {

TEST_F(SettingsTest, HttpLimitsComeFromTheSettings) {
    Settings::Load(Write("d.json", R"({"httpConnectTimeoutMs": 250})"), "");
    HttpOptions options = HttpOptions::FromSettings();
    EXPECT_EQ(options.connectTimeoutMs, 250);
    EXPECT_EQ(options.totalTimeoutMs, 10000) << "unset: the default";
}

}  // namespace
