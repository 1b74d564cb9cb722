/*
 * Holds the one session object of the run: the first to wake claims Instance, survives scene loads
 * and takes the start-up settings over its scene values. Later copies destroy themselves before
 * touching anything. Each setting is checked on its own, so a bad one is logged and the others
 * still apply. Other code reads the choices through Instance.
 */
#include "shell/GameManager.h"

#include <optional>
#include <string>

#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/SceneManager.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/system/Settings.h"
#include "race/RaceEnums.h"
#include "race/RaceManager.h"

PITLANE_DEFINE_TYPE(GameManager)

void GameManager::Reflect(TypeBuilder<GameManager>& type) {
    // The execution order of -100 at the end puts this object's waking ahead of behaviours with a
    // higher order, so they find Instance set.
    type.Field("LevelSelected", &GameManager::LevelSelected)
        .Field("GMode", &GameManager::GMode)
        .Field("track", &GameManager::track)
        .Field("RType", &GameManager::RType)
        .Field("Laps", &GameManager::Laps)
        .Field("AICount", &GameManager::AICount)
        .Field("Difficulty", &GameManager::Difficulty)
        .Field("Enovrment", &GameManager::Enovrment)
        .Field("Fail", &GameManager::Fail)
        .Field("Controll", &GameManager::Controll)
        .Field("Score", &GameManager::Score)
        .Field("StoreData", &GameManager::StoreData)
        .Field("SoundStop", &GameManager::SoundStop)
        .Field("flag", &GameManager::flag)
        .Field("GamePlayToMainManu", &GameManager::GamePlayToMainManu)
        .Field("LvlCompleteCheckNext", &GameManager::LvlCompleteCheckNext)
        .Field("Continue", &GameManager::Continue)
        .Field("Hint", &GameManager::Hint)
        .Field("levelRewarded", &GameManager::levelRewarded)
        .Field("ObjectBuy", &GameManager::ObjectBuy)
        .Field("ContinueCheck", &GameManager::ContinueCheck)
        .Field("WatchF", &GameManager::WatchF)
        .Field("WatchVideoCoin", &GameManager::WatchVideoCoin)
        .Method("ChangeScene", &GameManager::ChangeScene)
        .ExecutionOrder(-100);
}

namespace {

// Unset and null settings read as empty text.
bool Given(const char* key) { return !Settings::GetString(key).empty(); }

// A whole number of the settings in [low, high]; a bad value is reported and the scene's own choice stays.
bool SessionNumber(const char* key, int low, int high, int& out) {
    if (!Given(key)) return false;
    // The fallback lies far below the ranges asked for here, so it fails the range check like any
    // other bad number.
    float value = Settings::GetFloat(key, -1e9f);
    // Range first: converting a float beyond the int range (1e30, infinity) is undefined.
    bool inRange = value >= static_cast<float>(low) && value <= static_cast<float>(high);
    int whole = inRange ? static_cast<int>(value) : low;
    // The round trip refuses fractions: 2.5 becomes 2, which differs from 2.5. NaN fails both
    // range comparisons and is refused too.
    if (!inRange || static_cast<float>(whole) != value) {
        Log::Warning(std::string("setting ") + key + " needs a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", got '" + Settings::GetString(key) + "': the scene's choice stays");
        return false;
    }
    out = whole;
    return true;
}

}  // namespace

void GameManager::ApplySessionSettings() {
    int value = 0;
    if (SessionNumber("raceTrack", 0, 99, value)) track = value;
    // Settings count what the player sees, the fields count from zero: raceLaps 3 stores 2, and
    // the race runs 2 + 1 laps. Likewise raceOpponents 1 stores an AICount of 0, meaning two
    // racers with the player.
    if (SessionNumber("raceLaps", 1, 1000, value)) Laps = value - 1;
    if (SessionNumber("raceOpponents", 1, RaceManager::kMaxRacers - 1, value)) AICount = value - 1;
    if (Given("raceType")) {
        // The four menu types travel in RType; the others reach the track's race as a stored preference,
        // as a headless race passes them.
        const std::string name = Settings::GetString("raceType");
        const std::optional<RaceType> type = RaceTypeFromName(name);
        // A name that is no race type also gives -1 here, so the branches below test type again to
        // tell it from a valid type the menu lacks.
        if (const int menu = type ? MenuIndexOf(*type) : -1; menu >= 0) {
            RType = menu;
        } else if (type) {
            // Being outside 0 to 3, -1 makes GamePlayHandler::ActivateTrack tell the track's race
            // to load its stored preferences, where the name saved next is found.
            RType = -1;
            PlayerPrefs::SetString("RaceType", name);
        } else {
            Log::Warning(
                "setting raceType needs Circuit, LapKnockout, TimeTrial, SpeedTrap, Checkpoints, Elimination or "
                "Drift, got '" +
                name + "': the scene's choice stays");
        }
    }
    if (Given("raceDifficulty")) {
        std::string text = Settings::GetString("raceDifficulty");
        // The number itself is taken too.
        int level = text.size() == 1 && text[0] >= '0' && text[0] <= '2' ? text[0] - '0' : DifficultyFromName(text);
        if (level >= 0)
            Difficulty = level;
        else
            Log::Warning("setting raceDifficulty needs easy, medium or hard, got '" + text +
                         "': the scene's choice stays");
    }
}

int GameManager::DifficultyFromName(const std::string& name) {
    if (name == "easy") return 0;
    if (name == "medium") return 1;
    if (name == "hard") return 2;
    return -1;
}

void GameManager::Awake() {
    // A later scene's copy must not replace the session of the run.
    if (Instance && Instance.get() != this) {
        // Returning right after this matters: the copy must neither claim Instance nor apply the
        // settings again.
        Object::DestroyImmediate(gameObject());
        return;
    }
    Instance = this;
    Object::DontDestroyOnLoad(gameObject());
    ApplySessionSettings();
}

// Overrides whatever control scheme the scene authored, so the session starts with touch buttons.
void GameManager::Start() { Controll = 0; }

void GameManager::ChangeScene(std::string SceneName) { SceneManager::LoadScene(SceneName); }
