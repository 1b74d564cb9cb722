/*
 * Runs interstitials, rewarded videos and one banner through the network object registered as
 * "Admob". Start installs the event handlers, and the request, show and readiness methods then
 * drive that same object by ad unit id. Asking whether an ad is ready also requests one when it is
 * not, so a failed load is retried by the next question rather than by a timer.
 */
#include "ads/AdmobMonetization.h"

#include "ads/MonetizationManager.h"
#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/Ref.h"

PITLANE_DEFINE_TYPE(AdmobMonetization)

void AdmobMonetization::Reflect(TypeBuilder<AdmobMonetization>& type) {
    type.Field("AdmobInterstitialAd", &AdmobMonetization::AdmobInterstitialAd)
        .Field("AdmobBannerAd", &AdmobMonetization::AdmobBannerAd)
        .Field("AdmobRewardedAd", &AdmobMonetization::AdmobRewardedAd)
        .Field("BannerAdPosition", &AdmobMonetization::BannerAdPosition)
        .Method("RequestInterstitialAds", &AdmobMonetization::RequestInterstitialAds)
        .Method("RequestRewardBasedVideo", &AdmobMonetization::RequestRewardBasedVideo)
        .Method("ShowBanner", &AdmobMonetization::ShowBanner)
        .Method("DestroyBanner", &AdmobMonetization::DestroyBanner);
}

void AdmobMonetization::Start() {
    // The rewarded-ad object and its events; it is loaded only when asked.
    rewardBasedVideoAd = true;
    // The handlers are stored on the network object, not in this component, so the one that calls
    // back into it holds a Ref and tests get() for null first.
    Ref<AdmobMonetization> self = this;
    AdNetwork::Events& events = Network().events;
    events.loaded = [](AdKind kind, const std::string&) {
        if (kind == AdKind::Rewarded) Log::Info("HandleRewardedAdLoaded event received");
    };
    events.displayed = [](AdKind kind, const std::string&) {
        if (kind == AdKind::Rewarded) Log::Info("HandleRewardedAdOpening event received");
    };
    events.displayFailed = [](AdKind kind, const std::string&, int code) {
        if (kind == AdKind::Rewarded)
            Log::Info("HandleRewardedAdFailedToShow event received with message: error " + std::to_string(code));
    };
    // The amount and type are just logged; the manager is told that a reward is due, not how much.
    events.rewarded = [](const std::string&, int amount, const std::string& type) {
        Log::Info("HandleRewardedAdRewarded event received for " + std::to_string(amount) + " " + type);
        if (MonetizationManager* ads = MonetizationManager::instance) ads->RewardedVideoComplete();
    };
    // A closed rewarded video is not reloaded here; the next AdmobRewardedLoaded call that finds
    // none ready requests it.
    events.hidden = [self](AdKind kind, const std::string&) {
        if (kind == AdKind::Rewarded) Log::Info("HandleRewardedAdClosed event received");
        // A fresh interstitial after every close.
        if (kind == AdKind::Interstitial)
            if (AdmobMonetization* admob = self.get()) admob->RequestInterstitialAds();
    };
}

void AdmobMonetization::RequestInterstitialAds() {
    interstitial = true;
    Network().Load(AdKind::Interstitial, AdmobInterstitialAd);
}

bool AdmobMonetization::AdmobInterstitialLoaded() {
    // Until the first request the flag is false, so the network is not even asked and the call
    // goes straight to loading.
    if (interstitial && Network().IsReady(AdKind::Interstitial, AdmobInterstitialAd)) return true;
    RequestInterstitialAds();
    return false;
}

// Unlike ShowRewardedVideoAdmob, this does not check readiness, so that is left to the caller.
void AdmobMonetization::ShowInterstitialAdmob() { Network().Show(AdKind::Interstitial, AdmobInterstitialAd); }

void AdmobMonetization::RequestRewardBasedVideo() { Network().Load(AdKind::Rewarded, AdmobRewardedAd); }

bool AdmobMonetization::AdmobRewardedLoaded() {
    if (Network().IsReady(AdKind::Rewarded, AdmobRewardedAd)) return true;
    RequestRewardBasedVideo();
    return false;
}

void AdmobMonetization::ShowRewardedVideoAdmob() {
    if (Network().IsReady(AdKind::Rewarded, AdmobRewardedAd)) Network().Show(AdKind::Rewarded, AdmobRewardedAd);
}

void AdmobMonetization::AssignBannerPoitions() {
    // Any value other than TOP gives Bottom. Call this before the first ShowBanner, because the
    // position is read when the banner is created and a reused banner keeps its old one.
    BannerAdPOSITIONS = BannerAdPosition == TOP ? BannerPosition::Top : BannerPosition::Bottom;
}

void AdmobMonetization::ShowBanner() {
    AdNetwork& network = Network();
    if (bannerAd && network.BannerExists(bannerAd)) {
        network.ShowBanner(bannerAd);
        return;
    }
    // Adaptive: the full screen width, a phone banner's height.
    bannerAd = network.CreateBanner(AdmobBannerAd, BannerAdPOSITIONS, {0, 50});
    network.ShowBanner(bannerAd);
}

void AdmobMonetization::DestroyBanner() {
    // The banner is hidden and its id kept, so a later ShowBanner can reuse it if the network
    // still has it.
    if (bannerAd) Network().HideBanner(bannerAd);
}
