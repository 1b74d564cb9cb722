#pragma once

#include <string>
#include <vector>

#include "ads/MonetizationManager.h"
#include "presentation/hud/RaceUI.h"
#include "race/RaceEnums.h"
#include "support/EngineTest.h"

class RaceManager;
class RankManager;
class Statistics;

// Counts the interstitials the race screens ask for, with the race state at each request.
class RecordingAds : public MonetizationManager {
    PITLANE_OBJECT(RecordingAds, MonetizationManager)
public:
    struct Request {
        std::string placement;
        RaceState state;
    };
    std::vector<Request> requests;

    void ShowInterstitialMediationPauseBtn() override { Note("Pause"); }
    void ShowInterstitialMediationLevelComplete() override { Note("LevelComplete"); }
    void ShowInterstitialMediationLevelFail() override { Note("LevelFail"); }
    void ShowInterstitialMediationGamePlayToMainMenu() override { Note("GamePlayToMainMenu"); }
    int Count(const std::string& placement) const;

private:
    void Note(const std::string& placement);
};

// A race screen over a race that stands still: a race controller with no route (it stays idle and keeps
// whatever state and type a test gives it), standings that do not sort by themselves, and racers whose
// statistics a test writes. The HUD's texts and panels are plain objects below a canvas.
class HudTest : public EngineTest {
protected:
    void SetUp() override;

    // The race screen with every text, panel and table of `rows` rows assigned.
    RaceUI* MakeHud(int rows = 4);
    GameObject* MakePanel(const std::string& name);
    Text* MakeText(const std::string& name, GameObject* parent = nullptr);
    // A racer with statistics; the player carries the tag "Player". Listed in the standings in call order.
    Statistics* MakeRacer(const std::string& name, bool isPlayer = false);
    void SetState(RaceState state);
    void SetType(RaceType type);

    GameObject* canvas = nullptr;
    RaceUI* ui = nullptr;
    RaceManager* race = nullptr;
    RankManager* standings = nullptr;
    std::vector<Statistics*> racers;
};
