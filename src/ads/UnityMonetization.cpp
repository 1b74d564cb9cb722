/*
 * Drives the "Unity" ad network for interstitials, rewarded videos and one banner. Start
 * initialises the network and asks it to keep three placements loaded, and the show methods then
 * use whatever is ready. A rewarded result comes back through a callback to HandleShowResult,
 * which passes only a finished view on to MonetizationManager. The banner is created on first use
 * and kept by its handle, so later calls show or hide the same view.
 */
#include "ads/UnityMonetization.h"

#include "ads/MonetizationManager.h"
#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/Ref.h"

PITLANE_DEFINE_TYPE(UnityMonetization)

void UnityMonetization::Reflect(TypeBuilder<UnityMonetization>& type) {
    type.Field("UnityGameId", &UnityMonetization::UnityGameId)
        .Field("RewardedPlacementId", &UnityMonetization::RewardedPlacementId)
        .Field("BannerPlacementId", &UnityMonetization::BannerPlacementId)
        .Field("BannerAdPosition", &UnityMonetization::BannerAdPosition)
        .Method("ShowInterstitialUnity", &UnityMonetization::ShowInterstitialUnity)
        .Method("ShowRewardedVideoUnity", &UnityMonetization::ShowRewardedVideoUnity)
        .Method("ShowBanner", &UnityMonetization::ShowBanner)
        .Method("DestoryBanner", &UnityMonetization::DestoryBanner);
}

// Initialize comes first, because the network can fill placements only once it has the game id.
void UnityMonetization::Start() {
    AdNetwork& network = Network();
    network.Initialize(UnityGameId);
    // The network fills its placements by itself once initialised, and again after each show.
    network.KeepLoaded(AdKind::Interstitial, kDefaultPlacement);
    network.KeepLoaded(AdKind::Rewarded, RewardedPlacementId);
    network.KeepLoaded(AdKind::Banner, BannerPlacementId);
}

// Does not test readiness itself; ServeInterstitial asks UnityInterstitialLoaded before calling
// it.
void UnityMonetization::ShowInterstitialUnity() { Network().Show(AdKind::Interstitial, kDefaultPlacement); }

void UnityMonetization::ShowRewardedVideoUnity() {
    if (!UnityRewardedLoaded()) return;
    // The result arrives later, perhaps after this component is gone, so the callback keeps a Ref
    // and looks the component up again instead of capturing this.
    Ref<UnityMonetization> self = this;
    Network().Show(AdKind::Rewarded, RewardedPlacementId, [self](AdShowResult result) {
        if (UnityMonetization* unity = self.get()) unity->HandleShowResult(result);
    });
}

// Only Finished leads to the reward; a skipped or failed video is just logged.
void UnityMonetization::HandleShowResult(AdShowResult result) {
    switch (result) {
        case AdShowResult::Failed:
            Log::Error("The ad failed to be shown.");
            break;
        case AdShowResult::Skipped:
            Log::Info("The ad was skipped before reaching the end.");
            break;
        case AdShowResult::Finished:
            if (MonetizationManager* ads = MonetizationManager::instance) ads->RewardedVideoComplete();
            break;
    }
}

// Only stores the position, which takes effect when a banner is created; an existing banner stays
// where it is. Values other than BOTTOM and TOP keep the previous position.
void UnityMonetization::SetBannerPosition() {
    if (BannerAdPosition == BOTTOM) position_ = BannerPosition::BottomCenter;
    if (BannerAdPosition == TOP) position_ = BannerPosition::TopCenter;
}

// Returns at once. The routine checks every half second until the placement is ready, then shows
// the banner.
void UnityMonetization::ShowBanner() { StartRoutine(BannerRoutine()); }

Routine UnityMonetization::BannerRoutine() {
    while (!Network().IsReady(AdKind::Banner, BannerPlacementId)) co_await Wait::Seconds(0.5f);
    AdNetwork& network = Network();
    // Handle 0 means none was made yet, and a handle the network no longer knows is replaced as
    // well. Otherwise the hidden banner is reused.
    if (!banner_ || !network.BannerExists(banner_))
        banner_ = network.CreateBanner(BannerPlacementId, position_, {320, 50}, true);
    network.ShowBanner(banner_);
}

// Hides the view and keeps the handle, so the next ShowBanner can bring it back without creating
// another.
void UnityMonetization::DestoryBanner() {
    if (banner_) Network().HideBanner(banner_);
}
