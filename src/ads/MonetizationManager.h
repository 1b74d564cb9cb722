#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// The ad controller as far as the race screens call it: the interstitial placements they request.
// Serving them is the ad layer's work; until it is there a request shows nothing.
class MonetizationManager : public Behaviour {
    PITLANE_OBJECT(MonetizationManager, Behaviour)
public:
    static inline Ref<MonetizationManager> instance;

    void Awake() override;

    virtual void ShowInterstitialMediationPauseBtn() {}
    virtual void ShowInterstitialMediationLevelComplete() {}
    virtual void ShowInterstitialMediationLevelFail() {}
    virtual void ShowInterstitialMediationGamePlayToMainMenu() {}
};
