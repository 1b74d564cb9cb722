#pragma once

#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"

// Stands in for the ad controller: every call it gets is written down with the scene that was showing.
class AdProbe : public Behaviour {
    PITLANE_OBJECT(AdProbe, Behaviour)
public:
    static inline std::vector<std::string> calls;
    static inline std::vector<std::string> scenes;

    void LoadInterstitialMediation() { Note("LoadInterstitialMediation"); }
    void LoadBanner() { Note("LoadBanner"); }
    void LoadSmallBanner() { Note("LoadSmallBanner"); }
    void LoadRewardedVideoMediation() { Note("LoadRewardedVideoMediation"); }
    void ShowSmallBanner(bool show) { Note(std::string("ShowSmallBanner ") + (show ? "true" : "false")); }
    void ShowBanner(bool show) { Note(std::string("ShowBanner ") + (show ? "true" : "false")); }
    void ShowInterstitialLevelToLoading() { Note("ShowInterstitialLevelToLoading"); }
    void ShowInterstitialMainMenuToLevel() { Note("ShowInterstitialMainMenuToLevel"); }
    void ShowRewardedVideoMediation() { Note("ShowRewardedVideoMediation"); }
    void DestroyBanner() { Note("DestroyBanner"); }

    // Registers the type once and puts one probe, kept across scene loads, in charge of the ads.
    static AdProbe* Install();

private:
    void Note(const std::string& call);
};
