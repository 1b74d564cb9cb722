#pragma once

#include <string>

#include "ads/AdmobMonetization.h"
#include "platform/adnetworks/AdNetwork.h"
#include "platform/scene/Behaviour.h"

// The "Unity" network: placements the network keeps loaded, a rewarded video that pays only when
// watched to its end, and a banner shown once its placement is ready.
class UnityMonetization : public Behaviour {
    PITLANE_OBJECT(UnityMonetization, Behaviour)
public:
    static inline const std::string kDefaultPlacement = "video";

    std::string UnityGameId;
    std::string RewardedPlacementId = "rewardedVideo";
    std::string BannerPlacementId = "bannerPlacement";
    int BannerAdPosition = BOTTOM;

    void Start() override;

    bool UnityInterstitialLoaded() const { return Network().IsReady(AdKind::Interstitial, kDefaultPlacement); }
    void ShowInterstitialUnity();
    bool UnityRewardedLoaded() const { return Network().IsReady(AdKind::Rewarded, RewardedPlacementId); }
    void ShowRewardedVideoUnity();
    void HandleShowResult(AdShowResult result);
    void SetBannerPosition();
    void ShowBanner();
    void DestoryBanner();

    int banner() const { return banner_; }
    static AdNetwork& Network() { return AdNetwork::Get("Unity"); }

private:
    Routine BannerRoutine();

    BannerPosition position_ = BannerPosition::BottomCenter;
    int banner_ = 0;
};
