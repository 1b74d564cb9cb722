/*
 * Tests the ad controller against simulated networks and a local configuration server. Settings
 * decide whether and how fast a network fills, a step or a stretch of simulated time lets loads
 * finish, and the outcome is read from the profile, the overlay, the network counters and the log.
 * Network state and settings are reached through static calls, so the order matters: settings come
 * before the controller that reads them. Profile switches are set after MakeController, because
 * its start without an address turns them off.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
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
#include "platform/system/Settings.h"
#include "shell/GameData.h"
#include "shell/GameManager.h"
#include "support/EngineTest.h"

namespace {

using namespace std::chrono_literals;

class AdsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Networks are reached through a static Get, so loads and banners would otherwise carry
        // over from one test to the next.
        AdNetwork::ResetAll();
        // Short limits let the failing downloads finish quickly: 500 ms to connect and 1000 ms for
        // the reply, well within the 3 s that /hang waits.
        Settings::Set("httpConnectTimeoutMs", JsonValue(500));
        Settings::Set("httpTimeoutMs", JsonValue(1000));
    }
    void TearDown() override {
        AdNetwork::ResetAll();
        EngineTest::TearDown();
    }

    // A controller with its own profile, started (and so downloaded) with `url`.
    MonetizationManager* MakeController(const std::string& url, GameData** profileOut = nullptr) {
        Settings::Set("adConfigUrl", JsonValue(url));
        GameObject* profileObject = GameObject::Create("Profile");
        GameData* profile = profileObject->AddComponent<GameData>();
        GameObject* object = GameObject::Create("MonetizationManager");
        auto* ads = object->AddComponent<MonetizationManager>();
        // Filled in before Step(), because that step starts the component, which then downloads
        // and sets up its networks from these values.
        ads->Gdata = profile;
        ads->AdmobInterstitialId = "admob-i";
        ads->AdmobRewardedId = "admob-r";
        ads->AppLovinInterstitialId = "applovin-i";
        ads->AppLovinRewardedId = "applovin-r";
        if (profileOut) *profileOut = profile;
        Step();
        return ads;
    }
};

// One server reply and the profile values expected after it.
struct ConfigCase {
    const char* name;
    std::string path;  // on the server; "refused" for a port nobody listens on
    std::string body;
    bool pause, rewarded, mainBanner, smallBanner;
    std::string firstPause;  // "" for none
    // True where the reply arrives but cannot be parsed: the profile is then left alone, whereas a
    // failed or empty reply switches the ads off.
    bool keepsAuthored = false;
};

// Each case starts with all four switches on and a marker as the first priority, so an expected
// false or empty value proves that the download wrote it. A JSON true, "True" and "TRUE" all count
// as off; the exact text "true" counts as on.
TEST_F(AdsTest, ConfigurationSwitchesOnlyForTheTextTrueAndFailuresTurnEverythingOff) {
    const std::vector<ConfigCase> cases = {
        {"all on", "/ok", kAllOn, true, true, true, true, "Admob"},
        {"boolean true", "/ok", R"({"MainBanner":true,"Rewarded":"true"})", false, true, false, false, ""},
        {"capital True", "/ok", R"({"PauseButtonInstertitial":"True","SmallBanner":"TRUE"})", false, false, false,
         false, ""},
        {"members missing", "/ok", R"({"FirstPriorityPause":"Unity"})", false, false, false, false, "Unity"},
        {"not a string", "/ok", R"({"FirstPriorityPause":7,"MainBanner":null})", false, false, false, false, ""},
        {"invalid JSON", "/ok", "{\"MainBanner\": \"true\",", true, true, true, true, "Authored", true},
        {"404", "/missing", "", false, false, false, false, ""},
        {"empty body", "/empty", "", false, false, false, false, ""},
        {"refused", "refused", "", false, false, false, false, ""},
        {"never answers", "/hang", "", false, false, false, false, ""},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per case, so no body or waiting handler is left over from the one before.
        ConfigServer server;
        server.body = c.body;
        GameObject* profileObject = GameObject::Create("Profile");
        GameData* profile = profileObject->AddComponent<GameData>();
        // Authored values: only an unreadable reply leaves them.
        profile->PauseButtonInstertial = profile->RewardedVideoServer = profile->MainBanner = profile->SmallBanner =
            true;
        profile->FirstPriorityPause = "Authored";
        Settings::Set("adConfigUrl",
                      JsonValue(c.path == "refused" ? "http://127.0.0.1:1/ads.json" : server.Url(c.path)));
        GameObject* object = GameObject::Create("MonetizationManager");
        auto* ads = object->AddComponent<MonetizationManager>();
        ads->Gdata = profile;
        auto began = std::chrono::steady_clock::now();
        // Called directly, without a step, so the profile must be settled when the call returns.
        // The 2500 ms limit leaves room for both timeouts, 1500 ms together, and still fails if
        // the call sits out the 3 s of /hang.
        ads->DownloadConfiguration();
        EXPECT_LT(std::chrono::steady_clock::now() - began, 2500ms);
        EXPECT_EQ(profile->PauseButtonInstertial, c.pause);
        EXPECT_EQ(profile->RewardedVideoServer, c.rewarded);
        EXPECT_EQ(profile->MainBanner, c.mainBanner);
        EXPECT_EQ(profile->SmallBanner, c.smallBanner);
        // An absent priority and an empty one count as the same here.
        EXPECT_EQ(profile->FirstPriorityPause.value_or(""), c.firstPause);
        if (c.keepsAuthored) {
            EXPECT_TRUE(log.Contains(LogLevel::Error, "the profile keeps its ad values"));
        }
        Object::Destroy(object);
        Object::Destroy(profileObject);
        Step();
    }
}

// With an empty address the start must return at once, log no warning about http and still switch
// the ads off, as a failed download does.
TEST_F(AdsTest, NoAddressMeansNoRequestAndNoAds) {
    GameData* profile = nullptr;
    auto began = std::chrono::steady_clock::now();
    MakeController("", &profile);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 500ms);
    EXPECT_FALSE(profile->PauseButtonInstertial || profile->MainBanner || profile->RewardedVideoServer);
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "http"));
}

// Which networks can fill, and which of them the pause request must then end up showing.
struct MediationCase {
    const char* name;
    std::vector<std::string> fillingNetworks;  // loads of the others never fill
    std::string shown;                         // network whose interstitial shows, "" for none
    int counterAfter;
};

// The order is fixed as Admob, Unity, AppLovin while the set of filling networks varies, so the
// network shown tells how far the request walked.
TEST_F(AdsTest, PauseInterstitialWalksItsNetworkOrder) {
    const std::vector<MediationCase> cases = {
        {"falls back to Unity", {"Unity"}, "Unity", 0},
        {"first ready wins", {"Admob", "Unity", "AppLovin"}, "Admob", 0},
        {"third only", {"AppLovin"}, "AppLovin", 0},
        {"none ready", {}, "", 0},
    };
    for (const MediationCase& c : cases) {
        SCOPED_TRACE(c.name);
        AdNetwork::ResetAll();
        log.Clear();
        for (const char* network : {"Admob", "Unity", "AppLovin"}) {
            bool fills =
                std::find(c.fillingNetworks.begin(), c.fillingNetworks.end(), network) != c.fillingNetworks.end();
            // A rate of 1 or 0 takes the chance out of filling, and zero load seconds lets loads
            // settle within the few steps below. Both are set before the controller exists, since
            // its start may already begin loads.
            Settings::Set(std::string("ad") + network + "FillRate", JsonValue(fills ? 1.0 : 0.0));
            Settings::Set(std::string("ad") + network + "LoadSeconds", JsonValue(0.0));
        }
        GameData* profile = nullptr;
        MonetizationManager* ads = MakeController("", &profile);
        // Set after the controller's start, which has switched this placement off for want of an
        // address.
        profile->PauseButtonInstertial = true;
        profile->FirstPriorityPause = "Admob";
        profile->SecondPriorityPause = "Unity";
        profile->ThirdPriorityPause = "AppLovin";
        // Unity fills by itself once initialised; Admob only when asked.
        ads->LoadInterstitialMediation();
        Step(3);
        bool admobFills = c.shown == "Admob";
        AdNetwork& admob = AdNetwork::Get("Admob");
        // Admob must be idle as well as in the expected state; otherwise the load seen after the
        // request could be one that was already running.
        ASSERT_EQ(admob.IsReady(AdKind::Interstitial, "admob-i"), admobFills);
        ASSERT_FALSE(admob.IsLoading(AdKind::Interstitial, "admob-i"));
        ads->ShowInterstitialMediationPauseBtn();
        AdOverlay* overlay = AdOverlay::current.get();
        if (c.shown.empty()) {
            EXPECT_EQ(overlay, nullptr);
        } else {
            ASSERT_NE(overlay, nullptr);
            EXPECT_TRUE(log.Contains(LogLevel::Info, "Ads: " + c.shown + " interstitial shown"));
            // The shown ad freezes the game clock; closing it below must set it going again.
            EXPECT_EQ(Time::timeScale, 0);
        }
        // The request that passed over Admob asked it for a fresh interstitial.
        if (!admobFills) {
            EXPECT_TRUE(admob.IsLoading(AdKind::Interstitial, "admob-i"));
        }
        EXPECT_EQ(ads->countInterstitialPriority, c.counterAfter);
        if (overlay) {
            RunSeconds(6);  // the countdown runs in real time while the game is frozen
            overlay->Close();
            EXPECT_EQ(Time::timeScale, 1);
            EXPECT_TRUE(log.Contains(LogLevel::Info, "Ads: " + c.shown + " interstitial closed"));
        }
        Object::Destroy(ads->gameObject());
        // The static reference is cleared by hand so that the next case's controller does not meet
        // the one destroyed here.
        MonetizationManager::instance = nullptr;
        Step();
    }
}

// The position in the priority list is one counter shared by all placements. An unknown first name
// shows nothing and moves it from 0 to 1, so the following request, though for another placement,
// begins at its second network and puts the counter back to 0 once the ad shows.
TEST_F(AdsTest, FirstPriorityNamingNoNetworkMovesTheSharedCounter) {
    GameData* profile = nullptr;
    Settings::Set("adUnityLoadSeconds", JsonValue(0.0));
    MonetizationManager* ads = MakeController("", &profile);
    profile->LevelCompleteInstertial = profile->LevelFailInstertial = true;
    profile->FirstPriorityLevelComplete = "Facebook";
    profile->FirstPriorityLevelFail = "Admob";
    profile->SecondPriorityLevelFail = "Unity";
    Step(3);
    ads->ShowInterstitialMediationLevelComplete();
    EXPECT_EQ(AdOverlay::current.get(), nullptr);
    EXPECT_EQ(ads->countInterstitialPriority, 1);
    // The next request, of another placement, starts at its Second member.
    int admobLoads = AdNetwork::Get("Admob").loadsStarted();
    ads->ShowInterstitialMediationLevelFail();
    // An unchanged count proves that Admob was skipped outright: a request that tries it and finds
    // nothing ready starts a new load, as the pause test shows.
    EXPECT_EQ(AdNetwork::Get("Admob").loadsStarted(), admobLoads);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Ads: Unity interstitial shown"));
    EXPECT_EQ(ads->countInterstitialPriority, 0);
}

// With a fill rate of 0 each load fails at once, so the gaps between load starts are the retry
// delays themselves.
TEST_F(AdsTest, AppLovinReloadsAfterFailuresWithADoublingDelayCappedAt64Seconds) {
    Settings::Set("adAppLovinFillRate", JsonValue(0.0));
    Settings::Set("adAppLovinLoadSeconds", JsonValue(0.0));
    MonetizationManager* ads = MakeController("");
    ads->AppLovinV->InitializeInterstitialAds();
    AdNetwork& network = AdNetwork::Get("AppLovin");
    std::vector<double> loadTimes;
    int seen = 0;
    // The delays add up to 254 s, and one more second lets the last retry be seen. This is
    // simulated time, advanced 0.05 s per step.
    while (Time::time < 2 + 4 + 8 + 16 + 32 + 64 + 64 + 64 + 1) {
        Step(1, 0.05f);
        // Notes the time of the first step on which a higher count is seen, so a recorded time can
        // lag the real start by up to a step.
        if (network.loadsStarted() > seen) {
            seen = network.loadsStarted();
            loadTimes.push_back(Time::time);
        }
    }
    // Nine starts are needed for eight gaps: the first load and eight retries.
    ASSERT_GE(loadTimes.size(), 9u);
    const double expected[] = {2, 4, 8, 16, 32, 64, 64, 64};
    // Both ends of a gap are rounded to steps of 0.05 s, hence a tolerance of just over two steps.
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(loadTimes[i + 1] - loadTimes[i], expected[i], 0.11) << i;
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Interstitial failed to load with error code: "));
    // A success resets the next delay to 2 s.
    Settings::Set("adAppLovinFillRate", JsonValue(1.0));
    // Longer than the 64 s cap, so the retry still pending must come up in this time and now fill.
    RunSeconds(65);
    EXPECT_EQ(ads->AppLovinV->interstitialRetryAttempt, 0);
    EXPECT_TRUE(ads->AppLovinV->IsInterstitialReady());
    EXPECT_FLOAT_EQ(AppLovinMonetization::RetryDelay(1), 2);
}

TEST_F(AdsTest, BannersShowAndHidePerNetworkWithoutFallBack) {
    Settings::Set("adLoadSeconds", JsonValue(0.0));
    GameData* profile = nullptr;
    MonetizationManager* ads = MakeController("", &profile);
    // The size decides whether AppLovin makes a small banner: 6 leaves its banner id at 0, while
    // 4, set below, gives it one to show.
    ads->SmallBanner = 6;  // no AppLovin banner at all
    ads->LoadBanner();
    ads->LoadSmallBanner();
    EXPECT_EQ(ads->AppLovinV->banner(), 0);
    ads->SmallBanner = 4;
    ads->LoadSmallBanner();
    Step(3);
    // A function rather than a stored id, because the banner's id is read anew at each check, also
    // after the banner was destroyed and made again.
    struct Case {
        std::string network;
        std::function<bool()> visible;
    };
    const std::vector<Case> cases = {
        {"Admob", [&] { return AdNetwork::Get("Admob").BannerVisible(ads->AdmobV->bannerAd); }},
        {"Unity", [&] { return AdNetwork::Get("Unity").BannerVisible(ads->UnityV->banner()); }},
        {"AppLovin", [&] { return AdNetwork::Get("AppLovin").BannerVisible(ads->AppLovinV->banner()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.network);
        profile->FirstPriorityBanner = c.network;
        profile->SecondPriorityBanner = "Admob";
        ads->ShowBanner(true);
        Step(3);
        EXPECT_TRUE(c.visible());
        // Hiding must be reversible: the banner is shown again before it is destroyed for good.
        ads->ShowBanner(false);
        EXPECT_FALSE(c.visible());
        ads->ShowBanner(true);
        Step(3);
        EXPECT_TRUE(c.visible());
        ads->DestroyBanner();
        EXPECT_FALSE(c.visible());
    }
    // Showing the Admob banner twice makes one view.
    profile->FirstPriorityBanner = "Admob";
    int before = AdNetwork::Get("Admob").bannerCount();
    ads->ShowBanner(true);
    ads->ShowBanner(true);
    EXPECT_EQ(AdNetwork::Get("Admob").bannerCount(), before);
    // A banner named by nobody is never tried.
    profile->FirstPrioritySmallBanner = "Unity";
    int unityBanners = AdNetwork::Get("Unity").bannerCount();
    ads->ShowSmallBanner(true);
    EXPECT_EQ(AdNetwork::Get("Unity").bannerCount(), unityBanners);
}

// The overlay is closed in the same step that opened it, so its countdown has not run and the
// video counts as skipped.
TEST_F(AdsTest, UnityRewardedVideoSkippedPaysNothing) {
    Settings::Set("adUnityLoadSeconds", JsonValue(0.0));
    MonetizationManager* ads = MakeController("");
    Step(2);
    ASSERT_TRUE(ads->UnityV->UnityRewardedLoaded());
    ads->UnityV->ShowRewardedVideoUnity();
    ASSERT_NE(AdOverlay::current.get(), nullptr);
    AdOverlay::current->Close();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "The ad was skipped before reaching the end."));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Ads: Unity rewarded skipped"));
    EXPECT_FALSE(log.Contains(LogLevel::Info, "Ads: Unity rewarded reward"));
}

// The shipped start-up scene downloads the configuration; the reward pays in the menu only, once.
TEST_F(AdsTest, RewardPaysOnceInTheMenuAndNotElsewhere) {
    // Declared ahead of the scene load and alive to the end of the test, because the scene's own
    // controller downloads from it while starting.
    ConfigServer server;
    Settings::Set("adConfigUrl", JsonValue(server.Url("/ok")));
    Settings::Set("adLoadSeconds", JsonValue(0.0));
    Settings::Set("adShowSeconds", JsonValue(1.0));
    ASSERT_TRUE(SceneManager::LoadSceneNow("Startup"));
    Step(2);
    MonetizationManager* ads = MonetizationManager::instance;
    ASSERT_NE(ads, nullptr);
    GameData* profile = ads->Gdata.get();
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->RewardedVideoServer);
    GameManager* session = GameManager::Instance;
    ASSERT_NE(session, nullptr);
    // The session flag marks a reward as due. A report in the wrong scene must leave both the flag
    // and the coins as they are, so that the menu can still pay.
    session->WatchVideoCoin = true;
    int coins = profile->Coins;
    ads->RewardedVideoComplete();  // in the start-up scene
    EXPECT_EQ(profile->Coins, coins);
    EXPECT_TRUE(session->WatchVideoCoin);

    ASSERT_TRUE(SceneManager::LoadSceneNow("MainManu"));
    Step(2);
    // The same controller must survive the scene change, or the profile pointer held above would
    // no longer be the one it pays into.
    ASSERT_EQ(MonetizationManager::instance.get(), ads);
    ads->ShowRewardedVideoMediation();
    ASSERT_NE(AdOverlay::current.get(), nullptr);
    // Past the 1 s countdown set above, so this close counts as a finished video and not as a
    // skipped one.
    RunSeconds(1.5f);
    AdOverlay::current->Close();
    EXPECT_EQ(profile->Coins, coins + 1000);
    // The first payment cleared the flag, so a repeated report finds nothing due and the total
    // stays at 1000 more than before.
    ads->RewardedVideoComplete();  // a second report for the same video
    EXPECT_EQ(profile->Coins, coins + 1000);
    EXPECT_FALSE(session->WatchVideoCoin);
}

}  // namespace

namespace {

// A scene that starts under a shown ad sets its clock going (the gameplay scene does): the ad holds it all
// the same, and hands that setting back when it closes. Audio the game unpauses meanwhile stays held too.
TEST_F(AdsTest, AShownAdHoldsTheClockAndSoundAgainstTheGameAndHandsBackWhatTheGameLastSet) {
    Settings::Set("adUnityLoadSeconds", JsonValue(0.0));
    Settings::Set("adShowSeconds", JsonValue(1.0));
    MonetizationManager* ads = MakeController("");
    Step(2);
    ASSERT_TRUE(ads->UnityV->UnityInterstitialLoaded());
    // A value other than 1, so that the end of the test can tell the two apart: handing back 0.5
    // would mean the ad restored what it found instead of what the game set last.
    Time::timeScale = 0.5f;
    ads->UnityV->ShowInterstitialUnity();
    ASSERT_NE(AdOverlay::current.get(), nullptr);
    EXPECT_EQ(Time::timeScale, 0);
    EXPECT_TRUE(AudioListener::pause);

    // Plays the part of the game setting its clock and sound going under the ad. The step after it
    // gives the ad the chance to take hold of both again.
    Time::timeScale = 1;
    AudioListener::pause = false;
    Step();
    // Read after that step, so the comparison covers just the stretch in which the clock must
    // stand still.
    const double heldAt = Time::time;
    RunSeconds(1.2f);  // past the countdown, which runs on the real clock
    EXPECT_EQ(Time::time, heldAt);
    EXPECT_EQ(Time::timeScale, 0);
    EXPECT_TRUE(AudioListener::pause);

    AdOverlay::current->Close();
    EXPECT_EQ(AdOverlay::current.get(), nullptr);
    // The 1 set while the ad was up comes back, not the 0.5 from before it.
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_FALSE(AudioListener::pause);
    // The clock must really run again, not just carry the right scale.
    Step(3);
    EXPECT_GT(Time::time, heldAt);
}

}  // namespace
