/*
 * Shows and hides a banner of configurable size and corner on the "Admob" network, under its own
 * banner id. The view is created on the first show and reused afterwards, and
 * AssignBigBannerPoitions has to run before that for the chosen corner to count.
 */
#include "ads/BigBannerAd.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(BigBannerAd)

void BigBannerAd::Reflect(TypeBuilder<BigBannerAd>& type) {
    type.Field("BigBannerAdId", &BigBannerAd::BigBannerAdId)
        .Field("width", &BigBannerAd::width)
        .Field("height", &BigBannerAd::height)
        .Field("BigBannerAdPosition", &BigBannerAd::BigBannerAdPosition)
        .Method("ShowBigBannerAd", &BigBannerAd::ShowBigBannerAd)
        .Method("HideBigBannerAd", &BigBannerAd::HideBigBannerAd);
}

void BigBannerAd::AssignBigBannerPoitions() {
    switch (BigBannerAdPosition) {
        case BIG_TOPLEFT:
            BigBannerAdPOSITIONS = BannerPosition::TopLeft;
            break;
        case BIG_TOPRIGHT:
            BigBannerAdPOSITIONS = BannerPosition::TopRight;
            break;
        case BIG_BOTTOMLEFT:
            BigBannerAdPOSITIONS = BannerPosition::BottomLeft;
            break;
        // Bottom right also catches any value without a case above.
        default:
            BigBannerAdPOSITIONS = BannerPosition::BottomRight;
            break;
    }
}

void BigBannerAd::ShowBigBannerAd() {
    AdNetwork& network = AdNetwork::Get("Admob");
    // Width, height and corner are read just here, so changing them later does not alter a banner
    // that still exists.
    if (!BigBanner || !network.BannerExists(BigBanner))
        BigBanner = network.CreateBanner(BigBannerAdId, BigBannerAdPOSITIONS,
                                         {static_cast<float>(width), static_cast<float>(height)});
    network.ShowBanner(BigBanner);
}

void BigBannerAd::HideBigBannerAd() {
    if (BigBanner) AdNetwork::Get("Admob").HideBanner(BigBanner);
}
