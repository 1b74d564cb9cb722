#pragma once

#include <string>

#include "platform/adnetworks/AdNetwork.h"
#include "platform/scene/Behaviour.h"

// Main banner position as the controller authors it.
enum BannerAdPos { BOTTOM = 0, TOP = 1 };

// The "Admob" network: interstitials, rewarded videos and the main banner.
class AdmobMonetization : public Behaviour {
    PITLANE_OBJECT(AdmobMonetization, Behaviour)
public:
    std::string AdmobInterstitialAd;
    std::string AdmobBannerAd;
    std::string AdmobRewardedAd;
    int bannerAd = 0;  // the network's banner view, 0 until the first show
    int BannerAdPosition = BOTTOM;
    BannerPosition BannerAdPOSITIONS = BannerPosition::Bottom;
    bool rewardBasedVideoAd = false;  // the rewarded-ad object exists
    bool interstitial = false;        // an interstitial object exists

    void Start() override;

    void RequestInterstitialAds();
    void LoadInterstitialAdmob() { RequestInterstitialAds(); }
    bool AdmobInterstitialLoaded();
    void ShowInterstitialAdmob();
    void RequestRewardBasedVideo();
    void LoadRewardedVideoAdmob() { RequestRewardBasedVideo(); }
    bool AdmobRewardedLoaded();
    void ShowRewardedVideoAdmob();
    void AssignBannerPoitions();
    void ShowBanner();
    void DestroyBanner();

    static AdNetwork& Network() { return AdNetwork::Get("Admob"); }
};
