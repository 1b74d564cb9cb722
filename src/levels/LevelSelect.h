#pragma once

#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Text.h"
#include "shell/GameData.h"

// The level-select panel of one game mode at a time: a button per level of the mode, the rest hidden, and
// the chosen level opened in the level scene. The profile keeps no level progress, so every level is open.
class LevelSelect : public Behaviour {
    PITLANE_OBJECT(LevelSelect, Behaviour)
public:
    int mode = 0;
    std::vector<int> levelCounts{10, 5, 5};  // levels of game modes 0, 1 and 2
    std::vector<Ref<GameObject>> levelButtons;
    Ref<Text> title;
    std::vector<std::string> modeNames{"CAREER", "LAP RACES", "TIME ATTACK"};
    Ref<GameData> Gdata;
    // Empty: the level scene is loaded at once, since the game's "Loading" screen leads into the free race.
    std::string loadingScene;
    std::string levelScene = "GamePlay";

    void Start() override;

    // Shows the levels of game mode 0, 1 or 2.
    void ShowMode(int gameMode);
    // Opens level `level` of the shown mode, through `loadingScene` when one is set and the game has it.
    void Play(int level);
    void Close();

    int LevelCount() const;
    bool IsUnlocked(int level) const;
};
