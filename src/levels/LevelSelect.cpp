/*
 * Shows the buttons of one game mode and opens the chosen level. Start and ShowMode set the mode,
 * LevelCount derives the range of levels from it, and both the buttons and Play rely on that range
 * through IsUnlocked. Play hands the choice over through the session, which LevelStarter reads in
 * the level scene.
 */
#include "levels/LevelSelect.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/ui/Button.h"
#include "shell/GameManager.h"
#include "shell/LoadingHandler.h"

PITLANE_DEFINE_TYPE(LevelSelect)

void LevelSelect::Reflect(TypeBuilder<LevelSelect>& type) {
    type.Field("mode", &LevelSelect::mode)
        .Field("levelCounts", &LevelSelect::levelCounts)
        .Field("levelButtons", &LevelSelect::levelButtons)
        .Field("title", &LevelSelect::title)
        .Field("modeNames", &LevelSelect::modeNames)
        .Field("Gdata", &LevelSelect::Gdata)
        .Field("loadingScene", &LevelSelect::loadingScene)
        .Field("levelScene", &LevelSelect::levelScene)
        .Method("ShowMode", &LevelSelect::ShowMode)
        .Method("Play", &LevelSelect::Play)
        .Method("Close", &LevelSelect::Close);
}

void LevelSelect::Start() { ShowMode(mode); }

int LevelSelect::LevelCount() const {
    // A mode outside the table counts as having no levels, which hides the buttons and makes Play
    // refuse.
    return mode >= 0 && mode < static_cast<int>(levelCounts.size()) ? levelCounts[mode] : 0;
}

bool LevelSelect::IsUnlocked(int level) const { return level >= 0 && level < LevelCount(); }

void LevelSelect::ShowMode(int gameMode) {
    mode = gameMode;
    if (title && mode >= 0 && mode < static_cast<int>(modeNames.size())) title->text = modeNames[mode];
    for (size_t k = 0; k < levelButtons.size(); ++k) {
        GameObject* button = levelButtons[k];
        if (!button) continue;
        const int level = static_cast<int>(k);
        // Levels are numbered from 0 by button position: with 5 levels, buttons 0 to 4 show and
        // the rest are hidden. Null slots are skipped but still use up their number.
        button->SetActive(level < LevelCount());
        if (Button* press = button->GetComponent<Button>()) press->interactable = IsUnlocked(level);
    }
}

void LevelSelect::Play(int level) {
    if (!IsUnlocked(level)) {
        Log::Warning("LevelSelect: game mode " + std::to_string(mode) + " has no level " + std::to_string(level) + ".");
        return;
    }
    GameManager* session = GameManager::Instance;
    if (!session) {
        Log::Warning("LevelSelect: no session, so no level can be opened.");
        return;
    }
    // The choice must be in the session before the scene changes, since the level scene learns
    // from it what to open.
    session->GMode = mode;
    session->LevelSelected = level;
    const std::vector<std::string>& scenes = ProjectSettings::scenes();
    // A loading scene that the project's scene list lacks is ignored, and the level scene opens
    // directly.
    const bool hasLoading =
        !loadingScene.empty() && std::find(scenes.begin(), scenes.end(), loadingScene) != scenes.end();
    if (hasLoading) {
        // Set before the change, so the target is known by the time the loading scene starts.
        LoadingHandler::nextScene = levelScene;
        session->ChangeScene(loadingScene);
    } else {
        session->ChangeScene(levelScene);
    }
}

void LevelSelect::Close() { gameObject()->SetActive(false); }
