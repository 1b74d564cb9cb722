/*
 * Plays the start-up and loading scenes on simulated time and checks when each one calls the ads,
 * fills its bar and hands over to the next scene. AdProbe stands in for the ad controller and
 * records the calls, and the scene showing at each, so order and timing can be compared as lists.
 * Tests that change the profile or session do so after the load but before the frame in which the
 * screen reads it. The loadingSeconds setting cuts the nine-second wait where the full length is
 * not the point.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdProbe.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/system/Settings.h"
#include "platform/ui/Image.h"
#include "shell/AdController.h"
#include "shell/GameManager.h"
#include "shell/LoadingHandler.h"
#include "shell/StartLoadingHandler.h"
#include "support/EngineTest.h"

namespace {

using Calls = std::vector<std::string>;

class LoadingScreensTest : public EngineTest {
protected:
    // The type name is static and would otherwise carry over into the next test.
    void TearDown() override {
        AdController::typeName = "MonetizationManager";
        EngineTest::TearDown();
    }

    static std::string Showing() { return SceneManager::GetActiveScene().name(); }
    // Null while there is no session, so tests assert on it before they write to the profile.
    static GameData* Profile() { return GameManager::Instance ? GameManager::Instance->StoreData.get() : nullptr; }
};

// The runs add up to one timeline: 1.9 s no calls, 2.1 s the four loads, 3.1 s the small banner,
// 4.5 s half the bar (4.5 of 9), 8.8 s still this screen, 9.1 s the menu. Changing one duration
// shifts every later check.
TEST_F(LoadingScreensTest, StartUpPreparesAdsAtTwoSecondsShowsTheSmallBannerAtThreeAndHoldsTheMenuForNine) {
    AdProbe::Install();
    ASSERT_TRUE(SceneManager::LoadSceneNow("Startup"));
    auto* screen = Object::FindObjectOfType<StartLoadingHandler>();
    ASSERT_NE(screen, nullptr);

    RunSeconds(1.9f);
    EXPECT_TRUE(AdProbe::calls.empty());
    // The menu is read at once but waits for the bar.
    ASSERT_TRUE(screen->operation());
    // The load stays at 0.9 while the screen holds back the switch, so a wait for 1 would not end
    // here.
    EXPECT_FLOAT_EQ(screen->operation()->progress(), 0.9f);
    RunSeconds(0.2f);
    EXPECT_EQ(AdProbe::calls,
              (Calls{"LoadInterstitialMediation", "LoadBanner", "LoadSmallBanner", "LoadRewardedVideoMediation"}));
    RunSeconds(1.0f);
    EXPECT_EQ(AdProbe::calls.back(), "ShowSmallBanner false");  // the configuration leaves it off

    RunSeconds(1.4f);  // 4.5 s: the bar is half full
    EXPECT_NEAR(screen->LoadingLine->fillAmount(), 0.5f, 0.02f);
    RunSeconds(4.3f);
    EXPECT_EQ(Showing(), "Startup");
    RunSeconds(0.3f);
    EXPECT_EQ(Showing(), "MainManu");
    // Four loads and one banner call: nothing more was asked for on the way into the menu.
    EXPECT_EQ(AdProbe::calls.size(), 5u);
    // The run-long objects came along.
    ASSERT_TRUE(GameManager::Instance);
    EXPECT_EQ(GameManager::Instance->gameObject()->name, "Session");
}

TEST_F(LoadingScreensTest, TheSmallBannerFollowsTheConfigurationsSwitch) {
    AdProbe::Install();
    ASSERT_TRUE(SceneManager::LoadSceneNow("Startup"));
    ASSERT_NE(Profile(), nullptr);
    // After the first frame: the ad controller's start-up copies the (here empty) configuration first.
    Step();
    Profile()->SmallBanner = true;
    RunSeconds(3.1f);
    EXPECT_EQ(AdProbe::calls.back(), "ShowSmallBanner true");
}

TEST_F(LoadingScreensTest, WithoutAnAdControllerTheAdStepsAreSkippedAndTheMenuStillOpens) {
    Settings::Set("loadingSeconds", JsonValue(1));
    ASSERT_TRUE(SceneManager::LoadSceneNow("Startup"));
    RunSeconds(0.9f);
    EXPECT_EQ(Showing(), "Startup");
    // Reaches 3.9 s, beyond the two and three second marks of the ad steps, so a late complaint
    // about the absent controller would be in the log by now.
    RunSeconds(3.0f);
    EXPECT_EQ(Showing(), "MainManu");
    EXPECT_TRUE(log.Texts(LogLevel::Warning).empty());
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(LoadingScreensTest, ASlowLoadLengthensTheScreenButNeverShortensIt) {
    Settings::Set("loadingSeconds", JsonValue(1));
    ASSERT_TRUE(SceneManager::LoadSceneNow("Startup"));
    // The menu is not showing yet although its read has been requested.
    Step();  // the menu is read at the end of this frame
    // The read held the game up for three seconds: the next frame is that long.
    Step(1, 3.0f);
    // The bar was full long ago; the switch comes as the frame ends, never before the read is done.
    EXPECT_EQ(Showing(), "MainManu");
}

TEST_F(LoadingScreensTest, TheLoadingSettingShortensBothScreensAndABadValueKeepsNineSeconds) {
    struct Case {
        const char* value;  // nullptr: not set
        float seconds;
        bool warned;
    };
    // Fractions are accepted, so 0.5 gives half a second. Zero, a negative number and text each
    // fall back to nine seconds with a warning, while an unset value gives nine silently.
    for (const Case& c : {Case{nullptr, 9, false}, Case{"1", 1, false}, Case{"0.5", 0.5f, false}, Case{"0", 9, true},
                          Case{"-3", 9, true}, Case{"\"soon\"", 9, true}}) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        log.Clear();
        // Null stands for "not set" and removes the value left by the previous case.
        Settings::Set("loadingSeconds", JsonValue(nullptr));
        if (c.value) {
            ASSERT_TRUE(Settings::ApplyOverride(std::string("loadingSeconds=") + c.value));
        }
        EXPECT_FLOAT_EQ(StartLoadingHandler::LoadingSeconds(), c.seconds);
        EXPECT_EQ(log.Contains(LogLevel::Warning, "loadingSeconds"), c.warned);
    }
}

// The main banner is shown in the first frame and destroyed on leaving. The interstitial comes
// between the two only when its switch in the profile is on; turning it off must not drop the
// banner's removal.
TEST_F(LoadingScreensTest, LeavingTheLoadingScreenAsksForTheInterstitialThenHidesTheBannerThenRaces) {
    struct Case {
        bool interstitialOn;
        Calls expected;
    };
    for (const Case& c : {Case{true, {"ShowBanner true", "ShowInterstitialLevelToLoading", "DestroyBanner"}},
                          Case{false, {"ShowBanner true", "DestroyBanner"}}}) {
        SCOPED_TRACE(c.interstitialOn);
        Settings::Set("loadingSeconds", JsonValue(1));
        AdProbe::Install();
        ASSERT_TRUE(SceneManager::LoadSceneNow("Loading"));
        ASSERT_NE(Profile(), nullptr);
        // Both switches are set before the first Step, because the banner is requested in that
        // frame.
        Profile()->MainBanner = true;
        Profile()->LevelButtonInstertitial = c.interstitialOn;
        Step();
        EXPECT_EQ(AdProbe::calls, Calls{"ShowBanner true"});
        // Together with the Step this stays just short of the one-second wait, and the next 0.3 s
        // crosses it.
        RunSeconds(0.9f);
        EXPECT_EQ(Showing(), "Loading");
        RunSeconds(0.3f);
        EXPECT_EQ(AdProbe::calls, c.expected);
        // Both happened while the loading screen still showed; the race took over after them.
        for (const std::string& scene : AdProbe::scenes) EXPECT_EQ(scene, "Loading");
        EXPECT_EQ(Showing(), "GamePlay2");
        // The session outlives a scene change, so each case ends by emptying the world as well.
        // Otherwise the next load would meet the objects of this one.
        SceneManager::Reset();
        World::Get().Clear();
    }
}

}  // namespace

namespace {

// The track number picks one card out of five by index: 2 shows only the third. For 7 there is no
// card, and none may be left on from the scene's own state.
TEST_F(LoadingScreensTest, TheLoadingScreenShowsTheChosenTracksCardAndNoneForATrackItDoesNotHave) {
    struct Case {
        int track;
        std::vector<bool> shown;
    };
    for (const Case& c : {Case{2, {false, false, true, false, false}}, Case{0, {true, false, false, false, false}},
                          Case{7, {false, false, false, false, false}}}) {
        SCOPED_TRACE(c.track);
        ASSERT_TRUE(SceneManager::LoadSceneNow("Loading"));
        // Set before the first frame, when the screen chooses its card.
        GameManager::Instance->track = c.track;
        Step();
        auto* screen = Object::FindObjectOfType<LoadingHandler>();
        ASSERT_NE(screen, nullptr);
        std::vector<bool> shown;
        for (const Ref<GameObject>& card : screen->TrackCards) shown.push_back(card->activeSelf());
        EXPECT_EQ(shown, c.shown);
        SceneManager::Reset();
        World::Get().Clear();
    }
}

}  // namespace
