/*
 * Copies the race choices held in PlayerPrefs onto the RaceManager instance. Each setting is
 * handled on its own: a missing key leaves the manager's existing value in place, so those values
 * act as defaults. Names are matched as text, and one that is not recognised changes nothing.
 */
#include "race/DataLoader.h"

#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/storage/PlayerPrefs.h"
#include "race/RaceManager.h"

PITLANE_DEFINE_TYPE(DataLoader)

void DataLoader::Reflect(TypeBuilder<DataLoader>& type) {
    type.Field("ResourceFolder", &DataLoader::ResourceFolder)
        .Method("LoadRacePreferences", &DataLoader::LoadRacePreferences);
}

namespace {

const char* DifficultyName(AiDifficulty difficulty) {
    switch (difficulty) {
        case AiDifficulty::Custom:
            return "Custom";
        case AiDifficulty::Easy:
            return "Easy";
        case AiDifficulty::Meduim:
            return "Meduim";
        case AiDifficulty::Hard:
            return "Hard";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "";
}

}  // namespace

void DataLoader::LoadRacePreferences() {
    RaceManager* race = RaceManager::instance;
    // The manager has to exist before this is called; otherwise none of the preferences are
    // applied.
    if (!race) return;

    // The vehicle is only logged here; nothing is passed to the race manager.
    if (PlayerPrefs::HasKey("PlayerVehicle"))
        Log::Info("Loading Player Vehicle : " + PlayerPrefs::GetString("PlayerVehicle"));

    if (PlayerPrefs::HasKey("PlayerName")) {
        std::string name = PlayerPrefs::GetString("PlayerName");
        // An empty stored name counts as no name, so the manager's own is kept.
        if (!name.empty()) {
            race->playerName = name;
            Log::Info("Loading Player Name : " + name);
        }
    }

    if (PlayerPrefs::HasKey("Laps")) {
        race->totalLaps = PlayerPrefs::GetInt("Laps");
        Log::Info("Loading Laps : " + std::to_string(race->totalLaps));
    }

    if (PlayerPrefs::HasKey("Opponents")) {
        // The preference counts opponents only, while totalRacers includes the player: 5 opponents
        // make 6 racers.
        race->totalRacers = PlayerPrefs::GetInt("Opponents") + 1;
        Log::Info("Loading Racers : " + std::to_string(race->totalRacers));
    }

    if (PlayerPrefs::HasKey("AiDifficulty")) {
        std::string stored = PlayerPrefs::GetString("AiDifficulty");
        // Cleared for any other text, "Custom" included, which leaves the difficulty as it was and
        // skips the log line.
        bool known = true;
        if (stored == "Easy")
            race->aiDifficulty = AiDifficulty::Easy;
        else if (stored == "Medium")
            race->aiDifficulty = AiDifficulty::Meduim;
        else if (stored == "Hard")
            race->aiDifficulty = AiDifficulty::Hard;
        else
            known = false;
        // The stored spelling is "Medium", but the log prints the enumerator's spelling, "Meduim".
        // Only the former is matched above.
        if (known) Log::Info(std::string("Loading AI Difficulty : ") + DifficultyName(race->aiDifficulty));
    }

    if (PlayerPrefs::HasKey("RaceType")) {
        std::string stored = PlayerPrefs::GetString("RaceType");
        if (stored.empty()) {
            Log::Info("Race type was not loaded");
        } else if (std::optional<RaceType> type = RaceTypeFromName(stored)) {
            race->_raceType = *type;
            Log::Info("Loading Race Type : " + stored);
        }
    }
}
