#include "ads/MonetizationManager.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(MonetizationManager)

void MonetizationManager::Reflect(TypeBuilder<MonetizationManager>& type) {
    type.Method("ShowInterstitialMediationPauseBtn", &MonetizationManager::ShowInterstitialMediationPauseBtn)
        .Method("ShowInterstitialMediationLevelComplete", &MonetizationManager::ShowInterstitialMediationLevelComplete)
        .Method("ShowInterstitialMediationLevelFail", &MonetizationManager::ShowInterstitialMediationLevelFail)
        .Method("ShowInterstitialMediationGamePlayToMainMenu",
                &MonetizationManager::ShowInterstitialMediationGamePlayToMainMenu);
}

void MonetizationManager::Awake() { instance = this; }
