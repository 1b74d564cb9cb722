#pragma once

#include <string>

#include "platform/adnetworks/AdNetwork.h"
#include "platform/scene/Behaviour.h"

// The "AppLovin" network: interstitials and rewarded videos reloaded automatically, with a doubling delay
// after failed loads, and one banner.
class AppLovinMonetization : public Behaviour {
    PITLANE_OBJECT(AppLovinMonetization, Behaviour)
public:
    std::string MaxSdkKey;
    std::string InterstitialAdUnitId;
    std::string RewardedAdUnitId;
    std::string BannerAdUnitId;
    bool isBannerShowing = false;
    int interstitialRetryAttempt = 0;
    int rewardedRetryAttempt = 0;

    void Start() override;

    void InitializeInterstitialAds();
    void LoadInterstitial();
    void ShowInterstitial();
    void InitializeRewardedAds();
    void LoadRewardedAd();
    void ShowRewardedAd();
    void InitializeBannerAds();
    void ShowBanner();
    void HideBanner();

    bool IsInterstitialReady() const { return Network().IsReady(AdKind::Interstitial, InterstitialAdUnitId); }
    bool IsRewardedAdReady() const { return Network().IsReady(AdKind::Rewarded, RewardedAdUnitId); }
    int banner() const { return banner_; }
    // The wait before the next load after `attempt` failures in a row: 2, 4, 8 ... 64 s.
    static float RetryDelay(int attempt);

    static AdNetwork& Network() { return AdNetwork::Get("AppLovin"); }

private:
    void Subscribe();

    bool interstitialEvents_ = false;
    bool rewardedEvents_ = false;
    int banner_ = 0;
};
