/*
 * Picks the ad network for each placement and starts or stops its ad, following a configuration
 * fetched at start-up. Awake keeps one live controller, Start adds the network components to its
 * object and hands them their ids, and the downloaded text is then parsed into ServerDataAds and
 * copied by Apply into the game profile. From then on the show calls read the profile, not the
 * download. Interstitials and rewarded videos walk an order of up to three networks, while banners
 * use the first-named network alone. A finished rewarded video comes back through
 * RewardedVideoComplete, which pays the coins.
 */
#include "ads/MonetizationManager.h"

#include "platform/core/Log.h"
#include "platform/json/JsonValue.h"
#include "platform/net/Http.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/system/Settings.h"
#include "platform/ui/Text.h"
#include "shell/GameManager.h"
#include "shell/MainMenueHandler.h"
#include "shell/PersistentDataManager.h"

PITLANE_DEFINE_TYPE(MonetizationManager)

void MonetizationManager::Reflect(TypeBuilder<MonetizationManager>& type) {
    // The strings are the names under which scenes and button bindings reach these members, so
    // renaming one here also means changing the data that uses it. State built at run time, such
    // as the two priority counters and the network components, is left out.
    type.Field("Gdata", &MonetizationManager::Gdata)
        .Field("UnityId", &MonetizationManager::UnityId)
        .Field("AdmobInterstitialId", &MonetizationManager::AdmobInterstitialId)
        .Field("AdmobRewardedId", &MonetizationManager::AdmobRewardedId)
        .Field("AdmobBannerId", &MonetizationManager::AdmobBannerId)
        .Field("BannerAdPosition", &MonetizationManager::BannerAdPosition)
        .Field("MaxSdkKey", &MonetizationManager::MaxSdkKey)
        .Field("AppLovinInterstitialId", &MonetizationManager::AppLovinInterstitialId)
        .Field("AppLovinRewardedId", &MonetizationManager::AppLovinRewardedId)
        .Field("AppLovinBannerId", &MonetizationManager::AppLovinBannerId)
        .Field("SmallBannerAdPosition", &MonetizationManager::SmallBannerAdPosition)
        .Field("SmallBanner", &MonetizationManager::SmallBanner)
        .Field("SmallBannerAdId", &MonetizationManager::SmallBannerAdId)
        .Field("SmallBannerWidth", &MonetizationManager::SmallBannerWidth)
        .Field("SmallBannerHeight", &MonetizationManager::SmallBannerHeight)
        .Field("SmallBannerAdmobPosition", &MonetizationManager::SmallBannerAdmobPosition)
        .Method("LoadInterstitialMediation", &MonetizationManager::LoadInterstitialMediation)
        .Method("LoadRewardedVideoMediation", &MonetizationManager::LoadRewardedVideoMediation)
        .Method("LoadBanner", &MonetizationManager::LoadBanner)
        .Method("LoadSmallBanner", &MonetizationManager::LoadSmallBanner)
        .Method("ShowInterstitialMainMenuToLevel", &MonetizationManager::ShowInterstitialMainMenuToLevel)
        .Method("ShowInterstitialLevelToLoading", &MonetizationManager::ShowInterstitialLevelToLoading)
        .Method("ShowInterstitialMediationPauseBtn", &MonetizationManager::ShowInterstitialMediationPauseBtn)
        .Method("ShowInterstitialMediationLevelComplete", &MonetizationManager::ShowInterstitialMediationLevelComplete)
        .Method("ShowInterstitialMediationLevelFail", &MonetizationManager::ShowInterstitialMediationLevelFail)
        .Method("ShowInterstitialMediationGamePlayToMainMenu",
                &MonetizationManager::ShowInterstitialMediationGamePlayToMainMenu)
        .Method("ShowRewardedVideoMediation", &MonetizationManager::ShowRewardedVideoMediation)
        .Method("ShowBanner", &MonetizationManager::ShowBanner)
        .Method("DestroyBanner", &MonetizationManager::DestroyBanner)
        .Method("ShowSmallBanner", &MonetizationManager::ShowSmallBanner)
        .Method("HideBigBanner", &MonetizationManager::HideBigBanner)
        .Method("RewardedVideoComplete", &MonetizationManager::RewardedVideoComplete);
}

namespace {

// Returns a copy of the text, so the result does not depend on the parsed document staying alive.
// A missing member and one of another kind both give nullopt: a JSON true without quotes is not a
// string and therefore counts as none.
std::optional<std::string> TextMember(const JsonValue& object, const char* name) {
    const JsonValue* member = object.Find(name);
    if (!member || !member->isString()) return std::nullopt;
    return member->asString();
}

// The comparison is exact, so "True", "1" and a missing value are all off.
bool IsOn(const std::optional<std::string>& value) { return value && *value == "true"; }

}  // namespace

// Parsing fails only for the document as a whole. Single members never make it fail, since
// TextMember turns a bad one into none; "{}" is therefore a valid configuration with every network
// absent and every switch off.
std::optional<ServerDataAds> ServerDataAds::Parse(const std::string& text, std::string* error) {
    JsonValue::ParseResult parsed = JsonValue::Parse(text);
    if (!parsed.ok || !parsed.value.isObject()) {
        // There are two ways to get here: malformed text, reported by the parser's own message,
        // and well-formed JSON of another shape, such as a list, which needs a message of its own.
        // The caller may pass null for error when it does not want the reason.
        if (error) *error = parsed.ok ? "the ad configuration is not a JSON object" : parsed.Message();
        return std::nullopt;
    }
    const JsonValue& o = parsed.value;
    ServerDataAds d;
// #name turns the member's name into the JSON key, so the C++ spelling is the key that is looked
// up. Renaming a member of ServerDataAds, or correcting its spelling, would make it miss the value
// in existing configurations.
#define PITLANE_AD_MEMBER(name) d.name = TextMember(o, #name)
    PITLANE_AD_MEMBER(FirstPriorityMainMenuToLevel);
    PITLANE_AD_MEMBER(SecondPriorityMainMenuToLevel);
    PITLANE_AD_MEMBER(ThirdPriorityMainMenuToLevel);
    PITLANE_AD_MEMBER(FirstPriorityLevelToLoading);
    PITLANE_AD_MEMBER(SecondPriorityLevelToLoading);
    PITLANE_AD_MEMBER(ThirdPriorityLevelToLoading);
    PITLANE_AD_MEMBER(FirstPriorityPause);
    PITLANE_AD_MEMBER(SecondPriorityPause);
    PITLANE_AD_MEMBER(ThirdPriorityPause);
    PITLANE_AD_MEMBER(FirstPriorityLevelComplete);
    PITLANE_AD_MEMBER(SecondPriorityLevelComplete);
    PITLANE_AD_MEMBER(ThirdPriorityLevelComplete);
    PITLANE_AD_MEMBER(FirstPriorityLevelFail);
    PITLANE_AD_MEMBER(SecondPriorityLevelFail);
    PITLANE_AD_MEMBER(ThirdPriorityLevelFail);
    PITLANE_AD_MEMBER(FirstPriorityGamePlayToMainMenu);
    PITLANE_AD_MEMBER(SecondPriorityGamePlayToMainMenu);
    PITLANE_AD_MEMBER(ThirdPriorityGamePlayToMainMenu);
    PITLANE_AD_MEMBER(FirstPriorityRewarded);
    PITLANE_AD_MEMBER(SecondPriorityRewarded);
    PITLANE_AD_MEMBER(ThirdPriorityRewarded);
    PITLANE_AD_MEMBER(FirstPriorityBanner);
    PITLANE_AD_MEMBER(SecondPriorityBanner);
    PITLANE_AD_MEMBER(FirstPrioritySmallBanner);
    PITLANE_AD_MEMBER(SecondPrioritySmallBanner);
    PITLANE_AD_MEMBER(PlayButtonInstertitial);
    PITLANE_AD_MEMBER(LevelButtonInstertitial);
    PITLANE_AD_MEMBER(PauseButtonInstertitial);
    PITLANE_AD_MEMBER(LevelCompleteInstertitial);
    PITLANE_AD_MEMBER(LevelFailInstertitial);
    PITLANE_AD_MEMBER(MainMenuInstertitial);
    PITLANE_AD_MEMBER(Rewarded);
    PITLANE_AD_MEMBER(MainBanner);
    PITLANE_AD_MEMBER(SmallBanner);
#undef PITLANE_AD_MEMBER
    return d;
}

// Overwrites every ad value in the profile, including with none: a network absent from the
// configuration clears the one the profile held, and an absent switch becomes false. Applying a
// default ServerDataAds therefore turns all placements off.
void MonetizationManager::Apply(const ServerDataAds& c, GameData& p) {
    p.FirstPriorityMainMenuToLevel = c.FirstPriorityMainMenuToLevel;
    p.SecondPriorityMainMenuToLevel = c.SecondPriorityMainMenuToLevel;
    p.ThirdPriorityMainMenuToLevel = c.ThirdPriorityMainMenuToLevel;
    p.FirstPriorityLevelToLoading = c.FirstPriorityLevelToLoading;
    p.SecondPriorityLevelToLoading = c.SecondPriorityLevelToLoading;
    p.ThirdPriorityLevelToLoading = c.ThirdPriorityLevelToLoading;
    p.FirstPriorityPause = c.FirstPriorityPause;
    p.SecondPriorityPause = c.SecondPriorityPause;
    p.ThirdPriorityPause = c.ThirdPriorityPause;
    p.FirstPriorityLevelComplete = c.FirstPriorityLevelComplete;
    p.SecondPriorityLevelComplete = c.SecondPriorityLevelComplete;
    p.ThirdPriorityLevelComplete = c.ThirdPriorityLevelComplete;
    p.FirstPriorityLevelFail = c.FirstPriorityLevelFail;
    p.SecondPriorityLevelFail = c.SecondPriorityLevelFail;
    p.ThirdPriorityLevelFail = c.ThirdPriorityLevelFail;
    p.FirstPriorityGamePlayToMainMenu = c.FirstPriorityGamePlayToMainMenu;
    p.SecondPriorityGamePlayToMainMenu = c.SecondPriorityGamePlayToMainMenu;
    p.ThirdPriorityGamePlayToMainMenu = c.ThirdPriorityGamePlayToMainMenu;
    p.FirstPriorityBanner = c.FirstPriorityBanner;
    p.SecondPriorityBanner = c.SecondPriorityBanner;
    p.FirstPrioritySmallBanner = c.FirstPrioritySmallBanner;
    p.SecondPrioritySmallBanner = c.SecondPrioritySmallBanner;
    p.FirstPriorityRewarded = c.FirstPriorityRewarded;
    p.SecondPriorityRewarded = c.SecondPriorityRewarded;
    p.ThirdPriorityRewarded = c.ThirdPriorityRewarded;
    // From here the text becomes bool. Several profile names differ from the configuration's, so
    // the pairs must be matched by hand: PlayButtonInstertitial goes to PlayButtonInstertial,
    // MainMenuInstertitial to MenuButtonInstertial and Rewarded to RewardedVideoServer.
    p.PlayButtonInstertial = IsOn(c.PlayButtonInstertitial);
    p.LevelButtonInstertitial = IsOn(c.LevelButtonInstertitial);
    p.PauseButtonInstertial = IsOn(c.PauseButtonInstertitial);
    p.LevelCompleteInstertial = IsOn(c.LevelCompleteInstertitial);
    p.LevelFailInstertial = IsOn(c.LevelFailInstertitial);
    p.MenuButtonInstertial = IsOn(c.MainMenuInstertitial);
    p.RewardedVideoServer = IsOn(c.Rewarded);
    p.MainBanner = IsOn(c.MainBanner);
    p.SmallBanner = IsOn(c.SmallBanner);
}

// Keeps one controller per run. When a scene brings in a second copy, the first one stays and the
// newcomer destroys its whole game object, together with any other components on it.
void MonetizationManager::Awake() {
    if (MonetizationManager* live = instance; live && live != this) {
        Destroy(gameObject());
        return;
    }
    // The controller has to outlive scene changes, because the network components sit on this same
    // object.
    DontDestroyOnLoad(gameObject());
    instance = this;
}

// A rejected duplicate also passes through here, so the reference is cleared only by the
// controller that owns it. Without the test, destroying the duplicate would unset the live one.
void MonetizationManager::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

// A profile assigned in Gdata wins; otherwise the session's StoreData is used. The lookup is
// repeated on each call, so a session that appears later is still found. The result can be null,
// and callers have to test it.
GameData* MonetizationManager::Profile() const {
    if (GameData* profile = Gdata.get()) return profile;
    if (GameManager* session = GameManager::Instance) return session->StoreData.get();
    return nullptr;
}

void MonetizationManager::Start() {
    // A duplicate rejected in Awake must not add network components or fetch the configuration a
    // second time.
    if (instance.get() != this) return;
    GameObject* object = gameObject();
    AdmobV = object->AddComponent<AdmobMonetization>();
    UnityV = object->AddComponent<UnityMonetization>();
    NA = object->AddComponent<BigBannerAd>();
    AppLovinV = object->AddComponent<AppLovinMonetization>();

    // The ids are set on this controller and passed on here, before the networks are used.
    // UnityMonetization::Start, for one, hands UnityGameId to the network's Initialize, so the id
    // must be in place by then.
    AdmobV->AdmobInterstitialAd = AdmobInterstitialId;
    AdmobV->AdmobRewardedAd = AdmobRewardedId;
    AdmobV->AdmobBannerAd = AdmobBannerId;
    UnityV->UnityGameId = UnityId;
    AppLovinV->MaxSdkKey = MaxSdkKey;
    AppLovinV->BannerAdUnitId = AppLovinBannerId;
    AppLovinV->InterstitialAdUnitId = AppLovinInterstitialId;
    AppLovinV->RewardedAdUnitId = AppLovinRewardedId;
    NA->BigBannerAdId = SmallBannerAdId;
    NA->width = SmallBannerWidth;
    NA->height = SmallBannerHeight;

    // Any value other than TOP counts as BOTTOM, so the two components receive one of these two
    // positions whatever number the scene holds.
    int mainPosition = BannerAdPosition == TOP ? TOP : BOTTOM;
    AdmobV->BannerAdPosition = mainPosition;
    UnityV->BannerAdPosition = mainPosition;
    // Values 0 to 2 pass through, and anything else becomes BIG_BOTTOMRIGHT, which is 3. So 1
    // stays top right, while 3, 7 and -1 all end at bottom right.
    NA->BigBannerAdPosition = SmallBannerAdmobPosition >= 0 && SmallBannerAdmobPosition <= 2
                                  ? SmallBannerAdmobPosition
                                  : static_cast<int>(BIG_BOTTOMRIGHT);
    // An out-of-range position leaves SmallBanner as it was: 4 is copied, 6 is ignored.
    if (SmallBannerAdPosition >= 0 && SmallBannerAdPosition <= 5) SmallBanner = SmallBannerAdPosition;

    // Comes last, since the request holds up Start until it is answered; the components already
    // have their ids and positions by then.
    DownloadConfiguration();
}

// There are three outcomes. A valid configuration replaces the profile's ad values; no address, a
// failed request or an empty body clears them, which turns ads off; a body that cannot be parsed
// leaves them untouched.
void MonetizationManager::DownloadConfiguration() {
    url = Settings::GetString("adConfigUrl");
    GameData* profile = Profile();
    std::string text;
    // No address: no request at all, and so no wait.
    if (!url.empty()) {
        HttpResponse response = Http::Get(url, HttpOptions::FromSettings());
        // Only a 2xx answer supplies a body. An error page with status 404 must not reach the
        // parser, because a parse failure keeps the old ad values instead of switching ads off.
        if (response.ok && response.status >= 200 && response.status < 300)
            text = response.body;
        else if (response.ok)
            Log::Warning("Ads: configuration from " + url + " answered " + std::to_string(response.status) +
                         ": ads are off");
    }
    // Starts with every member absent. If text stays empty, this is what Apply receives, and each
    // network is cleared and each switch set to false.
    ServerDataAds config;
    if (!text.empty()) {
        std::string error;
        std::optional<ServerDataAds> parsed = ServerDataAds::Parse(text, &error);
        if (!parsed) {
            // Returning before Apply is what preserves the values already in the profile.
            Log::Error("Ads: configuration from " + url + ": " + error + "; the profile keeps its ad values");
            return;
        }
        config = *parsed;
    }
    if (profile) Apply(config, *profile);
}

// Unity has no call here because its own Start asks the network to keep its placements loaded.
void MonetizationManager::LoadInterstitialMediation() {
    if (AdmobV) AdmobV->RequestInterstitialAds();
    if (AppLovinV) AppLovinV->InitializeInterstitialAds();
}

void MonetizationManager::LoadRewardedVideoMediation() {
    if (AdmobV) AdmobV->RequestRewardBasedVideo();
    if (AppLovinV) AppLovinV->InitializeRewardedAds();
}

// Sets the position only; showing is left to ShowBanner. The Admob position is worked out again
// from BannerAdPosition, so a change made since Start takes effect, whereas Unity uses the value
// that Start copied into its component.
void MonetizationManager::LoadBanner() {
    if (AdmobV) {
        AdmobV->BannerAdPosition = BannerAdPosition == TOP ? TOP : BOTTOM;
        AdmobV->AssignBannerPoitions();
    }
    if (UnityV) UnityV->SetBannerPosition();
}

// The small banner is served by either NA or AppLovin, so both are prepared and ShowSmallBanner
// chooses between them.
void MonetizationManager::LoadSmallBanner() {
    if (NA) NA->AssignBigBannerPoitions();
    if (AppLovinV) AppLovinV->InitializeBannerAds();
}

// Maps a placement to its three profile entries and leaves the choice of network to
// ServeInterstitial. The placement's on/off switch is not tested here; the public callers have
// done that. A number outside the enum is recorded but shows nothing.
void MonetizationManager::ShowInterstitialAt(int placement) {
    GameData* p = Profile();
    if (!p) return;
    AdPlacement = placement;
    switch (placement) {
        case MainMenuToLevel:
            ServeInterstitial(p->FirstPriorityMainMenuToLevel, p->SecondPriorityMainMenuToLevel,
                              p->ThirdPriorityMainMenuToLevel);
            break;
        case LevelToLoading:
            ServeInterstitial(p->FirstPriorityLevelToLoading, p->SecondPriorityLevelToLoading,
                              p->ThirdPriorityLevelToLoading);
            break;
        case Pause:
            ServeInterstitial(p->FirstPriorityPause, p->SecondPriorityPause, p->ThirdPriorityPause);
            break;
        case LevelComplete:
            ServeInterstitial(p->FirstPriorityLevelComplete, p->SecondPriorityLevelComplete,
                              p->ThirdPriorityLevelComplete);
            break;
        case LevelFail:
            ServeInterstitial(p->FirstPriorityLevelFail, p->SecondPriorityLevelFail, p->ThirdPriorityLevelFail);
            break;
        case GamePlayToMainMenu:
            ServeInterstitial(p->FirstPriorityGamePlayToMainMenu, p->SecondPriorityGamePlayToMainMenu,
                              p->ThirdPriorityGamePlayToMainMenu);
            break;
    }
}

// Tries the networks in order and shows the first one that has an interstitial ready. With "Admob"
// not ready and "Unity" ready, n is 0 and then 1, Unity is shown and the counter returns to 0. The
// counter is a member shared by all interstitial placements, not a local of this call.
void MonetizationManager::ServeInterstitial(const std::optional<std::string>& first,
                                            const std::optional<std::string>& second,
                                            const std::optional<std::string>& third) {
    const std::optional<std::string>* steps[] = {&first, &second, &third};
    while (true) {
        // Reads the step and advances the counter at once, so a network that is not ready simply
        // falls through to the next turn of the loop.
        int n = countInterstitialPriority++;
        // Three networks have been tried and none was ready. The counter goes back to 0 so that
        // the next request starts with the first network again, and this request ends without an
        // ad. The test also keeps n within the three entries of steps.
        if (n >= 3) {
            countInterstitialPriority = 0;
            return;
        }
        const std::optional<std::string>& network = *steps[n];
        // An absent entry ends the walk, so the order should be filled from the front: with first
        // "Admob", second absent and third "Unity", this pass stops before it reaches Unity.
        if (!network) return;
        Interstitialpriorirty = *network;
        if (*network == "Admob") {
            if (AdmobV && AdmobV->AdmobInterstitialLoaded()) {
                // Reset before the show call, so that a request made while the ad is being shown
                // would begin at the first network.
                countInterstitialPriority = 0;
                AdmobV->ShowInterstitialAdmob();
                return;
            }
        } else if (*network == "Unity") {
            if (UnityV && UnityV->UnityInterstitialLoaded()) {
                countInterstitialPriority = 0;
                UnityV->ShowInterstitialUnity();
                return;
            }
        } else if (*network == "AppLovin") {
            // Readiness is asked of the network directly with this controller's id, the same one
            // Start gave to the component that shows the ad.
            if (AppLovinV && AdNetwork::Get("AppLovin").IsReady(AdKind::Interstitial, AppLovinInterstitialId)) {
                countInterstitialPriority = 0;
                AppLovinV->ShowInterstitial();
                return;
            }
        } else {
            // A name matching none of the three ends the walk as an absent entry does. The match
            // is case-sensitive, so "admob" lands here.
            return;
        }
    }
}

// This and the five entry points below share one pattern: the placement's own switch in the
// profile must be on, then ShowInterstitialAt serves it. Without a profile nothing is shown.
void MonetizationManager::ShowInterstitialMainMenuToLevel() {
    if (GameData* p = Profile(); p && p->PlayButtonInstertial) ShowInterstitialAt(MainMenuToLevel);
}
void MonetizationManager::ShowInterstitialLevelToLoading() {
    if (GameData* p = Profile(); p && p->LevelButtonInstertitial) ShowInterstitialAt(LevelToLoading);
}
void MonetizationManager::ShowInterstitialMediationPauseBtn() {
    if (GameData* p = Profile(); p && p->PauseButtonInstertial) ShowInterstitialAt(Pause);
}
void MonetizationManager::ShowInterstitialMediationLevelComplete() {
    if (GameData* p = Profile(); p && p->LevelCompleteInstertial) ShowInterstitialAt(LevelComplete);
}
void MonetizationManager::ShowInterstitialMediationLevelFail() {
    if (GameData* p = Profile(); p && p->LevelFailInstertial) ShowInterstitialAt(LevelFail);
}
void MonetizationManager::ShowInterstitialMediationGamePlayToMainMenu() {
    if (GameData* p = Profile(); p && p->MenuButtonInstertial) ShowInterstitialAt(GamePlayToMainMenu);
}

// The same walk as ServeInterstitial, with its own counter and the rewarded readiness checks, so
// the two kinds of ad do not disturb each other's position. One switch, RewardedVideoServer,
// covers all rewarded videos.
void MonetizationManager::ShowRewardedVideoMediation() {
    GameData* p = Profile();
    if (!p || !p->RewardedVideoServer) return;
    // Pointers into the profile, so the names are not copied; they are valid only while the
    // profile lives.
    const std::optional<std::string>* steps[] = {&p->FirstPriorityRewarded, &p->SecondPriorityRewarded,
                                                 &p->ThirdPriorityRewarded};
    while (true) {
        int n = countRewardedPriority++;
        if (n >= 3) {
            countRewardedPriority = 0;
            return;
        }
        const std::optional<std::string>& network = *steps[n];
        if (!network) return;
        Rewardedpriorirty = *network;
        if (*network == "Admob") {
            if (AdmobV && AdmobV->AdmobRewardedLoaded()) {
                countRewardedPriority = 0;
                AdmobV->ShowRewardedVideoAdmob();
                return;
            }
        } else if (*network == "Unity") {
            if (UnityV && UnityV->UnityRewardedLoaded()) {
                countRewardedPriority = 0;
                UnityV->ShowRewardedVideoUnity();
                return;
            }
        } else if (*network == "AppLovin") {
            if (AppLovinV && AdNetwork::Get("AppLovin").IsReady(AdKind::Rewarded, AppLovinRewardedId)) {
                countRewardedPriority = 0;
                AppLovinV->ShowRewardedAd();
                return;
            }
        } else {
            return;
        }
    }
}

// True shows the banner and false takes it away. Only the first-priority network is considered,
// and there is no move to the second when it has nothing to show. Without a profile or a
// configured network the name is empty and matches none of the three.
void MonetizationManager::ShowBanner(bool BannerCheck) {
    GameData* p = Profile();
    std::string first = p && p->FirstPriorityBanner ? *p->FirstPriorityBanner : "";
    Log::Info("ShowBanner " + std::string(BannerCheck ? "True" : "False") + " " + first);
    if (!BannerCheck) {
        DestroyBanner();
        return;
    }
    if (first == "Admob" && AdmobV) AdmobV->ShowBanner();
    if (first == "Unity" && UnityV) UnityV->ShowBanner();
    if (first == "AppLovin" && AppLovinV) AppLovinV->ShowBanner();
}

// Finds the network by the name in the profile at the time of the call, not by remembering which
// one was shown. For AppLovin the banner is hidden, not destroyed, and the Unity component does
// the same with its own.
void MonetizationManager::DestroyBanner() {
    GameData* p = Profile();
    std::string first = p && p->FirstPriorityBanner ? *p->FirstPriorityBanner : "";
    if (first == "Admob" && AdmobV) AdmobV->DestroyBanner();
    if (first == "Unity" && UnityV) UnityV->DestoryBanner();
    if (first == "AppLovin" && AppLovinV) AppLovinV->HideBanner();
}

// Has the same shape as ShowBanner, but for the small banner's network entry, where "Admob" means
// the NA component and "Unity" has no branch.
void MonetizationManager::ShowSmallBanner(bool GdataCheck) {
    if (!GdataCheck) {
        HideBigBanner();
        return;
    }
    GameData* p = Profile();
    std::string first = p && p->FirstPrioritySmallBanner ? *p->FirstPrioritySmallBanner : "";
    if (first == "Admob" && NA) NA->ShowBigBannerAd();
    // The same call that ShowBanner makes for AppLovin, so with this network in both roles the
    // main and the small banner act on one component.
    if (first == "AppLovin" && AppLovinV) AppLovinV->ShowBanner();
}

void MonetizationManager::HideBigBanner() {
    GameData* p = Profile();
    std::string first = p && p->FirstPrioritySmallBanner ? *p->FirstPrioritySmallBanner : "";
    if (first == "Admob" && NA) NA->HideBigBannerAd();
    if (first == "AppLovin" && AppLovinV) AppLovinV->HideBanner();
}

// Called when a rewarded video has been watched to its end, as UnityMonetization does on a
// Finished result. It pays only in the scene named "MainManu" and only if the session's
// WatchVideoCoin flag was set beforehand.
void MonetizationManager::RewardedVideoComplete() {
    if (SceneManager::GetActiveScene().name() != "MainManu") return;
    GameManager* session = GameManager::Instance;
    if (!session || !session->WatchVideoCoin) return;
    // The flag is used up before paying, so a second completion for the same request adds nothing.
    session->WatchVideoCoin = false;
    GameData* p = Profile();
    if (!p) return;
    // The balance changes first, then the menu's label and the save follow from it: 250 coins
    // become 1250 on screen and in the saved data. A missing menu or label skips only the display.
    p->Coins += 1000;
    if (MainMenueHandler* menu = MainMenueHandler::Instance)
        if (Text* coin = menu->Coin.get()) coin->text = std::to_string(p->Coins);
    if (PersistentDataManager* store = PersistentDataManager::instance) store->SaveData();
}
