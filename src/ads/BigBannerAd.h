#pragma once

#include <string>

#include "platform/adnetworks/AdNetwork.h"
#include "platform/scene/Behaviour.h"

enum BigBannerPos { BIG_TOPLEFT = 0, BIG_TOPRIGHT = 1, BIG_BOTTOMLEFT = 2, BIG_BOTTOMRIGHT = 3 };

// The "Admob" network's fixed-size small banner.
class BigBannerAd : public Behaviour {
    PITLANE_OBJECT(BigBannerAd, Behaviour)
public:
    int BigBanner = 0;  // the network's banner view, 0 until the first show
    std::string BigBannerAdId;
    int width = 300;
    int height = 250;
    int BigBannerAdPosition = BIG_TOPLEFT;
    BannerPosition BigBannerAdPOSITIONS = BannerPosition::Bottom;

    void AssignBigBannerPoitions();
    void ShowBigBannerAd();
    void HideBigBannerAd();
};
