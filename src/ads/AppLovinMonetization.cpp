/*
 * Keeps one interstitial and one rewarded video loaded through the network object registered as
 * "AppLovin", and shows or hides one banner. Start installs the handlers and initializes the SDK
 * but loads nothing; loading begins with InitializeInterstitialAds and InitializeRewardedAds. From
 * then on the events drive the cycle: a failed load is retried after a growing delay, while a
 * dismissed ad or a failed display is followed by a new load at once. The banner must be created
 * by InitializeBannerAds before ShowBanner or HideBanner has any effect.
 */
#include "ads/AppLovinMonetization.h"

#include <algorithm>
#include <cmath>

#include "ads/MonetizationManager.h"
#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/Ref.h"

PITLANE_DEFINE_TYPE(AppLovinMonetization)

void AppLovinMonetization::Reflect(TypeBuilder<AppLovinMonetization>& type) {
    // LoadInterstitial and LoadRewardedAd are also passed by name to Invoke in the loadFailed
    // handler, so renaming either means changing both strings.
    type.Field("MaxSdkKey", &AppLovinMonetization::MaxSdkKey)
        .Field("InterstitialAdUnitId", &AppLovinMonetization::InterstitialAdUnitId)
        .Field("RewardedAdUnitId", &AppLovinMonetization::RewardedAdUnitId)
        .Field("BannerAdUnitId", &AppLovinMonetization::BannerAdUnitId)
        .Method("InitializeInterstitialAds", &AppLovinMonetization::InitializeInterstitialAds)
        .Method("LoadInterstitial", &AppLovinMonetization::LoadInterstitial)
        .Method("ShowInterstitial", &AppLovinMonetization::ShowInterstitial)
        .Method("InitializeRewardedAds", &AppLovinMonetization::InitializeRewardedAds)
        .Method("LoadRewardedAd", &AppLovinMonetization::LoadRewardedAd)
        .Method("ShowRewardedAd", &AppLovinMonetization::ShowRewardedAd)
        .Method("InitializeBannerAds", &AppLovinMonetization::InitializeBannerAds)
        .Method("ShowBanner", &AppLovinMonetization::ShowBanner)
        .Method("HideBanner", &AppLovinMonetization::HideBanner);
}

// The exponent is capped at 6: attempt 3 waits 8 s, and attempt 9 waits 64 s, the same as attempt
// 6.
float AppLovinMonetization::RetryDelay(int attempt) { return std::pow(2.0f, static_cast<float>(std::min(6, attempt))); }

void AppLovinMonetization::Start() {
    AdNetwork& network = Network();
    network.events.initialized = [] {};
    // Subscribing comes before Initialize so that no event raised during initialization finds its
    // handler missing.
    Subscribe();
    network.Initialize(MaxSdkKey);
}

// Each assignment replaces the handler that the network's event held before. The handlers that
// touch this component capture a Ref and return early, or do nothing, when get() yields null.
// Interstitial and rewarded events are ignored until the matching Initialize method has set its
// flag; banner events have no such flag.
void AppLovinMonetization::Subscribe() {
    Ref<AppLovinMonetization> self = this;
    AdNetwork::Events& events = Network().events;
    events.loaded = [self](AdKind kind, const std::string&) {
        AppLovinMonetization* me = self.get();
        if (!me) return;
        if (kind == AdKind::Interstitial && me->interstitialEvents_) {
            Log::Info("Interstitial loaded");
            // A successful load ends the run of failures, so the next failure waits 2 s again
            // instead of continuing from the old count.
            me->interstitialRetryAttempt = 0;
        } else if (kind == AdKind::Rewarded && me->rewardedEvents_) {
            Log::Info("Rewarded ad loaded");
            me->rewardedRetryAttempt = 0;
        } else if (kind == AdKind::Banner) {
            Log::Info("Banner ad loaded");
        }
    };
    events.loadFailed = [self](AdKind kind, const std::string&, int code) {
        AppLovinMonetization* me = self.get();
        if (!me) return;
        if (kind == AdKind::Interstitial && me->interstitialEvents_) {
            // Counted before the delay is computed, so the first failure passes 1 and waits 2 s,
            // not 1 s. Interstitial and rewarded failures are counted apart, so trouble with one
            // kind does not slow the other.
            ++me->interstitialRetryAttempt;
            Log::Info("Interstitial failed to load with error code: " + std::to_string(code));
            me->Invoke("LoadInterstitial", RetryDelay(me->interstitialRetryAttempt));
        } else if (kind == AdKind::Rewarded && me->rewardedEvents_) {
            ++me->rewardedRetryAttempt;
            Log::Info("Rewarded ad failed to load with error code: " + std::to_string(code));
            me->Invoke("LoadRewardedAd", RetryDelay(me->rewardedRetryAttempt));
        } else if (kind == AdKind::Banner) {
            Log::Info("Banner ad failed to load with error code: " + std::to_string(code));
        }
    };
    // A failed display reloads immediately and leaves the retry count alone; the growing delay
    // applies to failed loads.
    events.displayFailed = [self](AdKind kind, const std::string&, int code) {
        AppLovinMonetization* me = self.get();
        if (!me) return;
        if (kind == AdKind::Interstitial && me->interstitialEvents_) {
            Log::Info("Interstitial failed to display with error code: " + std::to_string(code));
            me->LoadInterstitial();
        } else if (kind == AdKind::Rewarded && me->rewardedEvents_) {
            Log::Info("Rewarded ad failed to display with error code: " + std::to_string(code));
            me->LoadRewardedAd();
        }
    };
    events.displayed = [self](AdKind kind, const std::string&) {
        AppLovinMonetization* me = self.get();
        if (me && kind == AdKind::Rewarded && me->rewardedEvents_) Log::Info("Rewarded ad displayed");
    };
    // Dismissal is the point where the next ad is fetched, so one can be ready before it is asked
    // for. The reward is not granted here but in the rewarded handler, so closing a video alone
    // earns nothing.
    events.hidden = [self](AdKind kind, const std::string&) {
        AppLovinMonetization* me = self.get();
        if (!me) return;
        if (kind == AdKind::Interstitial && me->interstitialEvents_) {
            Log::Info("Interstitial dismissed");
            me->LoadInterstitial();
        } else if (kind == AdKind::Rewarded && me->rewardedEvents_) {
            Log::Info("Rewarded ad dismissed");
            me->LoadRewardedAd();
        }
    };
    events.rewarded = [self](const std::string&, int, const std::string&) {
        AppLovinMonetization* me = self.get();
        if (!me || !me->rewardedEvents_) return;
        Log::Info("Rewarded ad received reward");
        if (MonetizationManager* ads = MonetizationManager::instance) ads->RewardedVideoComplete();
    };
    events.clicked = [](AdKind kind, const std::string&) {
        if (kind == AdKind::Rewarded) Log::Info("Rewarded ad clicked");
        if (kind == AdKind::Banner) Log::Info("Banner ad clicked");
    };
    events.revenuePaid = [](AdKind kind, const std::string&) {
        if (kind == AdKind::Interstitial) Log::Info("Interstitial revenue paid");
        if (kind == AdKind::Rewarded) Log::Info("Rewarded ad revenue paid");
        if (kind == AdKind::Banner) Log::Info("Banner ad revenue paid");
    };
}

void AppLovinMonetization::InitializeInterstitialAds() {
    // Set before the load is requested, because the handlers drop interstitial events while it is
    // false: a failure reported then would schedule no retry.
    interstitialEvents_ = true;
    LoadInterstitial();
}

void AppLovinMonetization::LoadInterstitial() { Network().Load(AdKind::Interstitial, InterstitialAdUnitId); }

void AppLovinMonetization::ShowInterstitial() {
    // Does nothing when no ad is ready, and requests no load either; loading is left to the event
    // handlers.
    if (IsInterstitialReady()) Network().Show(AdKind::Interstitial, InterstitialAdUnitId);
}

void AppLovinMonetization::InitializeRewardedAds() {
    // Same order as for interstitials: the flag also gates the reward itself, so without it a
    // finished video would not reach the manager.
    rewardedEvents_ = true;
    LoadRewardedAd();
}

void AppLovinMonetization::LoadRewardedAd() { Network().Load(AdKind::Rewarded, RewardedAdUnitId); }

void AppLovinMonetization::ShowRewardedAd() {
    if (IsRewardedAdReady()) Network().Show(AdKind::Rewarded, RewardedAdUnitId);
}

void AppLovinMonetization::InitializeBannerAds() {
    MonetizationManager* ads = MonetizationManager::instance;
    // SmallBanner is an index into kPositions, so the order of that table must match the values
    // the manager stores: 0 is TopLeft, 4 is BottomCenter.
    int position = ads ? ads->SmallBanner : -1;
    static constexpr BannerPosition kPositions[] = {BannerPosition::TopLeft,      BannerPosition::TopCenter,
                                                    BannerPosition::TopRight,     BannerPosition::BottomLeft,
                                                    BannerPosition::BottomCenter, BannerPosition::BottomRight};
    // Without a manager the position is -1, and that or any other index outside the table creates
    // no banner. banner_ then stays as it was, 0 if none was made, and with 0 ShowBanner and
    // HideBanner return without touching isBannerShowing.
    if (position < 0 || position > 5) return;
    banner_ = Network().CreateBanner(BannerAdUnitId, kPositions[position], {320, 50});
}

void AppLovinMonetization::ShowBanner() {
    if (!banner_) return;
    isBannerShowing = true;
    Network().ShowBanner(banner_);
}

void AppLovinMonetization::HideBanner() {
    if (!banner_) return;
    isBannerShowing = false;
    Network().HideBanner(banner_);
}
