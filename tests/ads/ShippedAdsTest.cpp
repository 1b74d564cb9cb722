#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ads/AdConfigServer.h"
#include "ads/MonetizationManager.h"
#include "platform/adnetworks/AdNetwork.h"
#include "platform/adnetworks/AdOverlay.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Time.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/system/Screen.h"
#include "platform/system/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "shell/KeyScript.h"
#include "support/EngineTest.h"
#include "vehicles/UIButton.h"

namespace {

const char* const kInterstitialSwitches[] = {"PlayButtonInstertitial",  "LevelButtonInstertitial",
                                             "PauseButtonInstertitial", "LevelCompleteInstertitial",
                                             "LevelFailInstertitial",   "MainMenuInstertitial"};

// The shipped sample configuration with every interstitial switched off but `keepOn` (none when empty).
std::string SampleConfigWithOnly(const std::string& keepOn) {
    std::ifstream in(std::string(PITLANE_SOURCE_ASSETS) + "/ads/sample-ad-config.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string config = text.str();
    for (const char* name : kInterstitialSwitches) {
        if (name == keepOn) continue;
        const std::string on = "\"" + std::string(name) + "\":\"true\"";
        size_t at = config.find(on);
        EXPECT_NE(at, std::string::npos) << name;
        if (at != std::string::npos) config.replace(at, on.size(), "\"" + std::string(name) + "\":\"false\"");
    }
    return config;
}

// The game as a player starts it: the shipped start-up scene downloads its configuration from a loopback
// server and prepares the ads; then the shipped race.
class ShippedAdsTest : public EngineTest {
protected:
    static constexpr float kFrame = 1.0f / 50.0f;

    void StartGame(const std::string& config) {
        server_.body = config;
        Settings::Set("adConfigUrl", JsonValue(server_.Url("/ok")));
        Settings::Set("adLoadSeconds", JsonValue(0.0));
        Settings::Set("adShowSeconds", JsonValue(1.0));
        ASSERT_TRUE(SceneManager::LoadSceneNow("Startup"));
        RunSeconds(3.5f, kFrame);  // past the ad preparation (2 s) and the small banner (3 s)
        ASSERT_NE(MonetizationManager::instance.get(), nullptr);
    }

    void StartRace() {
        ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
        for (int i = 0; i < 30 * 50 && !(RaceManager::instance && RaceManager::instance->raceStarted); ++i)
            Step(1, kFrame);
        ASSERT_NE(RaceManager::instance.get(), nullptr);
        ASSERT_TRUE(RaceManager::instance->raceStarted);
        ASSERT_EQ(RaceManager::instance->_raceState, RaceState::Racing);
        RunSeconds(1, kFrame);
    }

    // Clicks the shipped button at `path` with the mouse, in the middle of where it is drawn.
    void Click(const std::string& path) {
        GameObject* object = GameObject::Find(path);
        ASSERT_NE(object, nullptr) << path;
        ASSERT_TRUE(object->activeInHierarchy()) << path;
        Rect rect = object->GetComponent<RectTransform>()->screenRect();
        float done = ClickAt({rect.center()}, 0.02f);
        while (Time::unscaledTime < done + 0.05f) Step(1, kFrame);
    }

    // Shuts the game down and boots a fresh one, for the next case of a table.
    void Reboot() {
        AdNetwork::ResetAll();
        EngineTest::TearDown();
        EngineTest::SetUp();
        log.Clear();
    }

    Statistics* Player() {
        GameObject* player = GameObject::FindWithTag("Player");
        return player ? player->GetComponent<Statistics>() : nullptr;
    }

    ConfigServer server_;
};

struct RacePathCase {
    const char* path;
    const char* switchName;  // its member in the configuration
    std::string network;     // the first network the sample configuration names for it
    std::function<void()> act;
};

TEST_F(ShippedAdsTest, EachRacePathShowsItsInterstitialOnlyWhileItsSwitchIsOn) {
    const std::vector<RacePathCase> cases = {
        {"pause", "PauseButtonInstertitial", "AppLovin", [this] { Click("Canvas/RacePanel/PauseButton"); }},
        {"complete", "LevelCompleteInstertitial", "Admob",
         [this] {
             Statistics* player = Player();
             ASSERT_NE(player, nullptr);
             player->FinishRace();
             RunSeconds(3.5f, kFrame);  // the finish text, then the results
             ASSERT_EQ(RaceManager::instance->_raceState, RaceState::Complete);
         }},
        {"fail", "LevelFailInstertitial", "Unity",
         [this] {
             RaceManager::instance->KnockoutRacer(Player());
             Step(2, kFrame);
             ASSERT_EQ(RaceManager::instance->_raceState, RaceState::KnockedOut);
         }},
        {"exit", "MainMenuInstertitial", "AppLovin",
         [this] {
             Click("Canvas/RacePanel/PauseButton");
             Click("Canvas/PausePanel/Box/Exit");
         }},
    };
    bool first = true;
    for (const RacePathCase& c : cases)
        for (bool on : {true, false}) {
            SCOPED_TRACE(std::string(c.path) + (on ? " on" : " off"));
            if (!first) Reboot();
            first = false;
            StartGame(SampleConfigWithOnly(on ? c.switchName : ""));
            StartRace();
            ASSERT_EQ(AdOverlay::current.get(), nullptr);
            c.act();
            if (on) {
                EXPECT_TRUE(log.Contains(LogLevel::Info, "Ads: " + c.network + " interstitial shown"));
                ASSERT_NE(AdOverlay::current.get(), nullptr);
                EXPECT_FALSE(AdOverlay::current->rewarded());
                EXPECT_EQ(Time::timeScale, 0);
            } else {
                EXPECT_FALSE(log.Contains(LogLevel::Info, "interstitial shown"));
                EXPECT_EQ(AdOverlay::current.get(), nullptr);
            }
        }
}

// The pause button asks for its ad once the race is held: closing the ad (here with Escape, which must not
// also resume the race) leaves the pause screen up, the clock stopped and the sound off; the resume button
// then brings back all three. Exit shows its ad first and reaches the menu once it is closed.
TEST_F(ShippedAdsTest, ThePauseAdHandsBackAPausedRaceAndTheExitAdLeadsToTheMenu) {
    std::string config = SampleConfigWithOnly("PauseButtonInstertitial");
    const std::string off = "\"MainMenuInstertitial\":\"false\"";
    config.replace(config.find(off), off.size(), "\"MainMenuInstertitial\":\"true\"");
    StartGame(config);
    StartRace();
    RaceManager* race = RaceManager::instance;

    Click("Canvas/RacePanel/PauseButton");
    ASSERT_NE(AdOverlay::current.get(), nullptr);
    RunSeconds(1.5f, kFrame);  // the countdown runs on the real clock
    const double heldAt = Time::time;
    PressKeys({"Escape"}, 0.02f);
    RunSeconds(0.5f, kFrame);
    EXPECT_EQ(AdOverlay::current.get(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Ads: AppLovin interstitial closed"));
    EXPECT_EQ(race->_raceState, RaceState::Paused) << "the key that closed the ad never reached the race";
    EXPECT_EQ(Time::timeScale, 0);
    EXPECT_TRUE(AudioListener::pause);
    EXPECT_EQ(Time::time, heldAt);
    GameObject* pauseTitle = GameObject::Find("Canvas/PausePanel/Box/Title");
    ASSERT_NE(pauseTitle, nullptr) << "the pause screen is up";

    Click("Canvas/PausePanel/Box/Resume");
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_FALSE(AudioListener::pause);
    EXPECT_FALSE(pauseTitle->activeInHierarchy());

    // Paused again, and out through Exit: its ad shows before the menu comes.
    log.Clear();
    Click("Canvas/RacePanel/PauseButton");
    if (AdOverlay* pauseAd = AdOverlay::current.get()) {
        RunSeconds(1.5f, kFrame);
        pauseAd->Close();
        Step(2, kFrame);
    }
    Click("Canvas/PausePanel/Box/Exit");
    ASSERT_NE(AdOverlay::current.get(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Ads: AppLovin interstitial shown"));
    RunSeconds(3, kFrame);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "GamePlay2") << "the fade waits for the ad";
    AdOverlay::current->Close();
    RunSeconds(3, kFrame);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "MainManu");
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_FALSE(AudioListener::pause);
}

// The small banner stays up from start-up on (nothing hides it), so it sits where every shipped button of
// the menu and the race can still be pressed in its middle.
TEST_F(ShippedAdsTest, TheSmallBannerLeavesTheMiddleOfEveryShippedButtonFree) {
    StartGame(SampleConfigWithOnly(""));
    MonetizationManager* ads = MonetizationManager::instance;
    ASSERT_NE(ads->NA.get(), nullptr);
    AdNetwork& admob = AdNetwork::Get("Admob");
    ASSERT_TRUE(admob.BannerVisible(ads->NA->BigBanner));
    GameObject* frame = nullptr;
    World::Get().ForEachObject([&](const GameObject& object) {
        if (object.name == "Frame" && object.transform()->parent() &&
            object.transform()->parent()->gameObject()->name.rfind("Ad Banner: Admob", 0) == 0)
            frame = const_cast<GameObject*>(&object);
    });
    ASSERT_NE(frame, nullptr);
    const Rect banner = frame->GetComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(banner.width, 300 * Screen::height / 1080.0f, 1) << "300 units of the game's own screens";
    EXPECT_NEAR(banner.xMax(), Screen::width, 1) << "bottom right";
    EXPECT_NEAR(banner.y, 0, 1);

    for (const char* scene : {"MainManu", "GamePlay2"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(SceneManager::LoadSceneNow(scene));
        Step(2, kFrame);
        ASSERT_TRUE(admob.BannerVisible(ads->NA->BigBanner)) << "still up after the scene change";
        // Every panel's buttons, shown or not: each panel opens in the same place it is laid out.
        int checked = 0;
        World::Get().ForEachObject([&](const GameObject& object) {
            if (!object.GetComponent<Button>() && !object.GetComponent<UIButton>()) return;
            auto* rect = object.GetComponent<RectTransform>();
            if (!rect || object.name.rfind("Ad ", 0) == 0) return;
            Vector2 middle = rect->screenRect().center();
            ++checked;
            EXPECT_FALSE(banner.Contains(middle)) << object.name << " at " << middle.x << "," << middle.y;
        });
        EXPECT_GT(checked, 5);
    }
}

}  // namespace
