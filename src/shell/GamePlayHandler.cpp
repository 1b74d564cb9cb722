/*
 * Turns the session's numbers into active scene objects: the track comes from the session, the car
 * from the profile, and the level tables from the game mode. Start switches the track and car on,
 * then copies the level number that LevelTime and DeActivateEnvoirment look up later. A missing
 * session, profile or table entry ends the step concerned without stopping the others.
 */
#include "shell/GamePlayHandler.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "race/RaceManager.h"
#include "shell/GameManager.h"

PITLANE_DEFINE_TYPE(GamePlayHandler)

void GamePlayHandler::Reflect(TypeBuilder<GamePlayHandler>& type) {
    type.Field("Player", &GamePlayHandler::Player)
        .Field("Tracks", &GamePlayHandler::Tracks)
        .Field("levelmode1", &GamePlayHandler::levelmode1)
        .Field("levelmode2", &GamePlayHandler::levelmode2)
        .Field("levelmode3", &GamePlayHandler::levelmode3)
        .Field("LevelNum", &GamePlayHandler::LevelNum)
        .Field("WonCutCam", &GamePlayHandler::WonCutCam)
        .Field("StartCutCam", &GamePlayHandler::StartCutCam)
        .Field("CameraTimeline", &GamePlayHandler::CameraTimeline)
        .Field("GameCamera", &GamePlayHandler::GameCamera)
        .Field("Gdata", &GamePlayHandler::Gdata)
        .Field("BackgroundMusic", &GamePlayHandler::BackgroundMusic)
        .Method("ActivateTrack", &GamePlayHandler::ActivateTrack)
        .Method("ActivatePlayer", &GamePlayHandler::ActivatePlayer)
        .Method("DeActivatePlayer", &GamePlayHandler::DeActivatePlayer)
        .Method("DeActivateEnvoirment", &GamePlayHandler::DeActivateEnvoirment)
        .Method("ActivatFunctionsCalling", &GamePlayHandler::ActivatFunctionsCalling)
        .Method("DeActivatFunctionsCalling", &GamePlayHandler::DeActivatFunctionsCalling)
        .Method("ActivateCutCam", &GamePlayHandler::ActivateCutCam)
        .Method("DeActivateCutCam", &GamePlayHandler::DeActivateCutCam)
        // Its track and car are on before the race controller of that track starts looking for them.
        .ExecutionOrder(-100);
}

void GamePlayHandler::Awake() {
    // The first handler to wake keeps the slot; a further one stays alive but is not reachable
    // through Instance.
    if (!Instance) Instance = this;
}

void GamePlayHandler::Start() {
    ActivateTrack();
    ActivatePlayer();
    // The time scale is global and outlives a scene, so a value left by an earlier one, such as 0
    // from a pause, is reset here.
    Time::timeScale = 1;
    if (GameManager* session = GameManager::Instance) {
        session->Fail = 0;
        session->GamePlayToMainManu = true;
        // Until this runs, and for good when there is no session, LevelNum holds the scene's
        // authored value.
        LevelNum = session->LevelSelected;
    }
}

void GamePlayHandler::ActivateTrack() {
    GameManager* session = GameManager::Instance;
    if (!session) {
        Log::Warning("GamePlayHandler: no session, so no track is activated.");
        return;
    }
    int track = session->track;
    // Numbers outside 0 to 4 are passed over silently, while one within that range but absent from
    // the scene is logged below.
    if (track < 0 || track > 4) return;
    if (track >= static_cast<int>(Tracks.size()) || !Tracks[track]) {
        Log::Warning("GamePlayHandler: the scene has no track " + std::to_string(track) + ".");
        return;
    }
    // A race type the session cannot name (time trial, speed trap, drift) comes from the menu's stored
    // "RaceType" preference, which the track's race controller reads as it wakes.
    if (session->RType < 0 || session->RType > 3)
        if (RaceManager* race = Tracks[track]->GetComponent<RaceManager>()) race->loadRacePreferences = true;
    // Activation comes last because it wakes the race controller, which must already find
    // loadRacePreferences set.
    Tracks[track]->SetActive(true);
}

// Gdata wins even when the session has a profile of its own; the result is null when neither
// exists.
GameData* GamePlayHandler::Profile() const {
    if (Gdata) return Gdata;
    GameManager* session = GameManager::Instance;
    return session ? session->StoreData.get() : nullptr;
}

GameObject* GamePlayHandler::SelectedPlayer() const {
    GameData* profile = Profile();
    if (!profile) {
        Log::Warning("GamePlayHandler: no profile, so no car is chosen.");
        return nullptr;
    }
    int selected = profile->CharacterSelected;
    // With three cars the valid choices are 0 to 2; a choice of 3, or an empty slot, is logged and
    // gives null.
    if (selected < 0 || selected >= static_cast<int>(Player.size()) || !Player[selected]) {
        Log::Warning("GamePlayHandler: the scene has no garage car " + std::to_string(selected) + ".");
        return nullptr;
    }
    return Player[selected];
}

void GamePlayHandler::ActivatePlayer() {
    GameManager* session = GameManager::Instance;
    // Only modes 0 to 2 use a garage car; in another mode nothing is switched on and no warning is
    // logged.
    if (!session || !IsCarMode(session->GMode)) return;
    if (GameObject* car = SelectedPlayer()) car->SetActive(true);
}

void GamePlayHandler::DeActivatePlayer() {
    // The car is looked up again rather than remembered, so the profile's choice has to be the
    // same as at activation for that car to go off. Unlike ActivatePlayer, this does not check the
    // game mode.
    if (GameObject* car = SelectedPlayer()) car->SetActive(false);
}

void GamePlayHandler::ActivatFunctionsCalling() { ActivatePlayer(); }

namespace {

// One bounds check serves the three level tables, whose element types differ. The pointer returned
// leads into the table itself, so it holds only while that vector is not resized.
template <class Layout>
const Layout* LevelAt(const std::vector<Layout>& table, int level) {
    if (level < 0 || level >= static_cast<int>(table.size())) {
        Log::Warning("GamePlayHandler: the scene has no level " + std::to_string(level) + " in this mode.");
        return nullptr;
    }
    return &table[level];
}

void Deactivate(const std::vector<Ref<GameObject>>& objects) {
    // Empty slots in the list are skipped, so a level may leave some unfilled.
    for (const Ref<GameObject>& object : objects)
        if (object) object->SetActive(false);
}

}  // namespace

void GamePlayHandler::DeActivateEnvoirment() {
    GameManager* session = GameManager::Instance;
    if (!session) return;
    // GMode picks the table and LevelNum the row: mode 1 with level 4 reads levelmode2[4]. Another
    // mode does nothing, and a missing row is logged by LevelAt.
    switch (session->GMode) {
        case 0:
            if (const LevelMode1* level = LevelAt(levelmode1, LevelNum)) Deactivate(level->Envoirment);
            break;
        case 1:
            if (const LevelMode2* level = LevelAt(levelmode2, LevelNum)) Deactivate(level->Envoirment);
            break;
        case 2:
            if (const LevelMode3* level = LevelAt(levelmode3, LevelNum)) Deactivate(level->Envoirment);
            break;
        default:
            break;
    }
}

std::optional<float> GamePlayHandler::LevelTime() const {
    GameManager* session = GameManager::Instance;
    if (!session) return std::nullopt;
    // A missing row breaks out of the switch to the empty result at the end, so callers can tell
    // "no limit known" from a limit of 0.
    switch (session->GMode) {
        case 0:
            if (const LevelMode1* level = LevelAt(levelmode1, LevelNum)) return level->time;
            break;
        case 1:
            if (const LevelMode2* level = LevelAt(levelmode2, LevelNum)) return level->time;
            break;
        case 2:
            if (const LevelMode3* level = LevelAt(levelmode3, LevelNum)) return level->time;
            break;
        default:
            break;
    }
    return std::nullopt;
}

void GamePlayHandler::DeActivatFunctionsCalling() {
    // The two steps are independent: with no car to switch off, the surroundings still go.
    DeActivatePlayer();
    DeActivateEnvoirment();
}

void GamePlayHandler::ActivateCutCam() {
    if (WonCutCam) WonCutCam->SetActive(true);
}

void GamePlayHandler::DeActivateCutCam() {
    if (WonCutCam) WonCutCam->SetActive(false);
}
