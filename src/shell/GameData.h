#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/scene/Component.h"

// The player's profile: one object for the whole run (a template loaded from a
// prefab, so every component naming it gets the same one), shared by
// reference and never copied. Every value starts as authored on the asset; the
// built-in defaults are what a stored text leaves out.
class GameData : public Component {
    PITLANE_OBJECT(GameData, Component)
public:
    int LevelCompleted = 0;
    int CharacterSelected = 0;
    std::vector<bool> CharacterCompleted;
    int Coins = 0;
    int TotalScores = 0;
    std::optional<std::string> PlayerName;
    bool SetPlayerName = false;
    bool FirstTime = false;

    // Ad-network priority per placement, copied from the downloaded configuration.
    std::optional<std::string> FirstPriorityMainMenuToLevel;
    std::optional<std::string> SecondPriorityMainMenuToLevel;
    std::optional<std::string> ThirdPriorityMainMenuToLevel;
    std::optional<std::string> FirstPriorityLevelToLoading;
    std::optional<std::string> SecondPriorityLevelToLoading;
    std::optional<std::string> ThirdPriorityLevelToLoading;
    std::optional<std::string> FirstPriorityPause;
    std::optional<std::string> SecondPriorityPause;
    std::optional<std::string> ThirdPriorityPause;
    std::optional<std::string> FirstPriorityLevelComplete;
    std::optional<std::string> SecondPriorityLevelComplete;
    std::optional<std::string> ThirdPriorityLevelComplete;
    std::optional<std::string> FirstPriorityLevelFail;
    std::optional<std::string> SecondPriorityLevelFail;
    std::optional<std::string> ThirdPriorityLevelFail;
    std::optional<std::string> FirstPriorityGamePlayToMainMenu;
    std::optional<std::string> SecondPriorityGamePlayToMainMenu;
    std::optional<std::string> ThirdPriorityGamePlayToMainMenu;
    std::optional<std::string> FirstPriorityBanner;
    std::optional<std::string> SecondPriorityBanner;
    std::optional<std::string> FirstPrioritySmallBanner;
    std::optional<std::string> SecondPrioritySmallBanner;
    std::optional<std::string> FirstPriorityRewarded;
    std::optional<std::string> SecondPriorityRewarded;
    std::optional<std::string> ThirdPriorityRewarded;

    // Which ad placements are switched on, from the same configuration.
    bool PlayButtonInstertial = false;
    bool LevelButtonInstertitial = false;
    bool LevelCompleteInstertial = false;
    bool LevelFailInstertial = false;
    bool PauseButtonInstertial = false;
    bool MenuButtonInstertial = false;
    bool MainBanner = false;
    bool SmallBanner = false;
    bool RewardedVideoServer = false;
};
