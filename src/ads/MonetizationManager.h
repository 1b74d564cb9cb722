/*
 * Declares the ad controller, the configuration it downloads and the numbers it uses for positions
 * and placements. Configuration values travel from JSON text to ServerDataAds and then to the
 * GameData profile, and the show calls take their decisions from that profile. The controller owns
 * no ad itself: it holds references to one component per network role and calls them. Awake must
 * have set instance, and Start must have filled the component references, before a show call can
 * have an effect.
 */
#pragma once

#include <optional>
#include <string>

#include "ads/AdmobMonetization.h"
#include "ads/AppLovinMonetization.h"
#include "ads/BigBannerAd.h"
#include "ads/UnityMonetization.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "shell/GameData.h"

// Six positions, numbered differently from the four corners below: top right is 2 here and 1
// there, so a value of one enum must not be passed as the other.
enum SmallBannerAdPos { TOPLEFT = 0, TOPCENTER = 1, TOPRIGHT = 2, BOTTOMLEFT = 3, BOTTOMECENTER = 4, BOTTOMRIGHT = 5 };
// Matches BigBannerPos number for number, which lets Start hand the value to BigBannerAd as a
// plain int.
enum SmallBannerAdmobPos { ADMOB_TOPLEFT = 0, ADMOB_TOPRIGHT = 1, ADMOB_BOTTOMLEFT = 2, ADMOB_BOTTOMRIGHT = 3 };
// Each value selects one set of three network entries in ShowInterstitialAt. A new placement needs
// a case there, and its own switch and entries in the profile.
enum WhichAdPlacementCall {
    MainMenuToLevel = 0,
    LevelToLoading = 1,
    Pause = 2,
    LevelComplete = 3,
    LevelFail = 4,
    GamePlayToMainMenu = 5
};

// The downloaded ad configuration: every member a JSON string, absent or any other kind counting as none.
struct ServerDataAds {
    // The member names double as JSON keys in Parse, so their spelling is part of the
    // configuration format.
    std::optional<std::string> FirstPriorityMainMenuToLevel, SecondPriorityMainMenuToLevel,
        ThirdPriorityMainMenuToLevel;
    std::optional<std::string> FirstPriorityLevelToLoading, SecondPriorityLevelToLoading, ThirdPriorityLevelToLoading;
    std::optional<std::string> FirstPriorityPause, SecondPriorityPause, ThirdPriorityPause;
    std::optional<std::string> FirstPriorityLevelComplete, SecondPriorityLevelComplete, ThirdPriorityLevelComplete;
    std::optional<std::string> FirstPriorityLevelFail, SecondPriorityLevelFail, ThirdPriorityLevelFail;
    std::optional<std::string> FirstPriorityGamePlayToMainMenu, SecondPriorityGamePlayToMainMenu,
        ThirdPriorityGamePlayToMainMenu;
    std::optional<std::string> FirstPriorityRewarded, SecondPriorityRewarded, ThirdPriorityRewarded;
    std::optional<std::string> FirstPriorityBanner, SecondPriorityBanner;
    std::optional<std::string> FirstPrioritySmallBanner, SecondPrioritySmallBanner;
    // Switches arrive as text and stay text here; Apply turns them into bool.
    std::optional<std::string> PlayButtonInstertitial, LevelButtonInstertitial, PauseButtonInstertitial,
        LevelCompleteInstertitial, LevelFailInstertitial, MainMenuInstertitial;
    std::optional<std::string> Rewarded, MainBanner, SmallBanner;

    // Null when the text is not a JSON object; `error` says why.
    static std::optional<ServerDataAds> Parse(const std::string& text, std::string* error);
};

// The run's ad controller: downloads the ad configuration at start-up and serves every placement by its
// switch and its order of networks.
class MonetizationManager : public Behaviour {
    PITLANE_OBJECT(MonetizationManager, Behaviour)
public:
    // The one live controller, set in Awake and cleared in OnDestroy. It can be null, so callers
    // test it first.
    static inline Ref<MonetizationManager> instance;

    std::string url;
    // When set, this profile takes precedence over the session's StoreData.
    Ref<GameData> Gdata;
    // The next step, 0 to 3, in the order of networks; 3 means all three were tried, and the next
    // read wraps to 0. Rewarded videos have a separate counter.
    int countInterstitialPriority = 0;
    int countRewardedPriority = 0;
    // The last interstitial network tried, which is not necessarily one that showed an ad.
    std::string Interstitialpriorirty;
    std::string Rewardedpriorirty;
    bool chk = true;
    Ref<AdmobMonetization> AdmobV;
    Ref<UnityMonetization> UnityV;
    Ref<AppLovinMonetization> AppLovinV;
    // Serves the small banner when its first network is "Admob".
    Ref<BigBannerAd> NA;
    std::string UnityId;
    std::string AdmobInterstitialId, AdmobRewardedId, AdmobBannerId;
    int BannerAdPosition = BOTTOM;
    std::string MaxSdkKey;
    std::string AppLovinInterstitialId, AppLovinRewardedId, AppLovinBannerId;
    int SmallBannerAdPosition = TOPLEFT;
    int SmallBanner = 0;
    std::string SmallBannerAdId;
    int SmallBannerWidth = 300;
    int SmallBannerHeight = 250;
    int SmallBannerAdmobPosition = ADMOB_TOPLEFT;
    // The placement of the latest interstitial request that passed its switch, recorded whether or
    // not an ad was then shown.
    int AdPlacement = MainMenuToLevel;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void LoadInterstitialMediation();
    void LoadRewardedVideoMediation();
    void LoadBanner();
    void LoadSmallBanner();
    void ShowInterstitialMainMenuToLevel();
    void ShowInterstitialLevelToLoading();
    virtual void ShowInterstitialMediationPauseBtn();
    virtual void ShowInterstitialMediationLevelComplete();
    virtual void ShowInterstitialMediationLevelFail();
    virtual void ShowInterstitialMediationGamePlayToMainMenu();
    void ShowRewardedVideoMediation();
    void ShowBanner(bool BannerCheck);
    void DestroyBanner();
    void ShowSmallBanner(bool GdataCheck);
    void HideBigBanner();
    void RewardedVideoComplete();

    // Fetches `url` (within the HTTP limits) and copies the configuration into the profile.
    void DownloadConfiguration();
    // Copies a configuration into the profile: networks as given, switches on only for the text "true".
    static void Apply(const ServerDataAds& config, GameData& profile);

private:
    // May return null, in which case no interstitial or rewarded video is served.
    GameData* Profile() const;
    void ShowInterstitialAt(int placement);
    void ServeInterstitial(const std::optional<std::string>& first, const std::optional<std::string>& second,
                           const std::optional<std::string>& third);
};
