/*
 * Turns the session's mode and level number into a running level. Start applies settings overrides
 * first, because CurrentLevel and PlayerStart both look the level up from the session. It then
 * fills in the session's race values, switches the layout on, chooses which displays to show, and
 * finally places and releases the player's car. If the layout is not found it stops with a
 * warning; if the car is not found the layout still stays on.
 */
#include "levels/LevelStarter.h"

#include <string>

#include "levels/LevelCourse.h"
#include "levels/LevelSettings.h"
#include "levels/PostionCheck.h"
#include "levels/UIManager.h"
#include "levels/checkpoint.h"
#include "levels/finalposition.h"
#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/system/Settings.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

PITLANE_DEFINE_TYPE(LevelStarter)

void LevelStarter::Reflect(TypeBuilder<LevelStarter>& type) {
    type.Field("mode1Levels", &LevelStarter::mode1Levels)
        .Field("mode2Levels", &LevelStarter::mode2Levels)
        .Field("mode3Levels", &LevelStarter::mode3Levels)
        .Field("resultTable", &LevelStarter::resultTable)
        // Before the gameplay controller turns on the level's track and the player's car.
        .ExecutionOrder(-110);
}

GameObject* LevelStarter::CurrentLevel() const {
    GameManager* session = GameManager::Instance;
    if (!session) return nullptr;
    // The session counts modes from 0 and the lists from 1, so GMode 1 reads mode2Levels. An
    // unknown mode or a level beyond the list gives null.
    const std::vector<Ref<GameObject>>* levels = session->GMode == 0   ? &mode1Levels
                                                 : session->GMode == 1 ? &mode2Levels
                                                 : session->GMode == 2 ? &mode3Levels
                                                                       : nullptr;
    const int level = session->LevelSelected;
    if (!levels || level < 0 || level >= static_cast<int>(levels->size())) return nullptr;
    return (*levels)[level];
}

Transform* LevelStarter::PlayerStart() const {
    GameManager* session = GameManager::Instance;
    GamePlayHandler* gameplay = GamePlayHandler::Instance;
    if (!session || !gameplay) return nullptr;
    const int level = session->LevelSelected;
    // Generic because the three tables hold different record types, which share a PlayerPos
    // member. A level outside the table gives null.
    auto at = [level](const auto& table) -> Transform* {
        return level >= 0 && level < static_cast<int>(table.size()) ? table[level].PlayerPos.get() : nullptr;
    };
    switch (session->GMode) {
        case 0:
            return at(gameplay->levelmode1);
        case 1:
            return at(gameplay->levelmode2);
        case 2:
            return at(gameplay->levelmode3);
        default:
            return nullptr;
    }
}

void LevelStarter::ApplyLevelSettings() {
    // The flag is static, so it outlives the scene: levels picked later in the same run are not
    // overridden again.
    if (levelSettingsApplied_) return;
    levelSettingsApplied_ = true;
    GameManager* session = GameManager::Instance;
    if (!session) return;
    // Tests the text rather than the number, because 0 is a valid mode and level and must differ
    // from a setting that was not given.
    if (!Settings::GetString("levelMode").empty()) session->GMode = Settings::GetInt("levelMode");
    if (!Settings::GetString("levelNumber").empty()) session->LevelSelected = Settings::GetInt("levelNumber");
}

void LevelStarter::Start() {
    ApplyLevelSettings();
    GameObject* root = CurrentLevel();
    if (!root) {
        GameManager* session = GameManager::Instance;
        Log::Warning("LevelStarter: the scene has no level " + std::to_string(session ? session->LevelSelected : -1) +
                     " in game mode " + std::to_string(session ? session->GMode : -1) + ".");
        return;
    }
    // Not null here: CurrentLevel returns a layout only when there is a session.
    GameManager* session = GameManager::Instance;
    if (LevelSettings* settings = root->GetComponent<LevelSettings>()) {
        // The session holds one less than the authored counts: 3 laps are stored as 2, and 4 AI
        // cars as 3. Code reading these values must use the same convention. A layout without
        // settings leaves the session's values as they were.
        session->Laps = settings->laps - 1;
        session->AICount = settings->aiCars - 1;
        session->track = settings->track;
    }
    // Switched on after the session is filled in, so the layout's components find this level's
    // track and counts.
    root->SetActive(true);
    // Only the lap levels have position triggers to keep the live position up to date; in the others the
    // placement labels over the cars tell it, and a position stuck at its first value would contradict them.
    if (UIManager* ui = UIManager::Instance; ui && ui->PlayerPosition)
        ui->PlayerPosition->gameObject()->SetActive(root->GetComponentInChildren<PostionCheck>(true) != nullptr);
    if (resultTable)
        resultTable->SetActive(root->GetComponentInChildren<finalposition>(true) ||
                               root->GetComponentInChildren<checkpoint>(true));

    GamePlayHandler* gameplay = GamePlayHandler::Instance;
    GameObject* car = gameplay ? gameplay->SelectedPlayer() : nullptr;
    if (!car) return;
    // With no start point the car stays where the scene has it, and is still released to drive.
    if (Transform* start = PlayerStart())
        car->transform()->SetPositionAndRotation(start->position(), start->rotation());
    // The player's vehicle may be a car or a motorbike, so both controllers are looked for.
    if (auto* controller = car->GetComponent<Car_Controller>()) controller->controllable = true;
    if (auto* bike = car->GetComponent<Motorbike_Controller>()) bike->controllable = true;
    // Demos and screenshots: the race AI takes the player's car round the level.
    if (Settings::GetBool("levelAutopilot")) LevelCourse::DriveWithAI(car, AiDifficulty::Hard);
}
