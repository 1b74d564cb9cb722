#include "shell/PersistentDataManager.h"

#include <memory>

#include "platform/core/Log.h"
#include "platform/json/JsonUtility.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/storage/PlayerPrefs.h"

namespace {
const char* const kGameDataKey = "GameData";
}

PITLANE_DEFINE_TYPE(PersistentDataManager)

void PersistentDataManager::Reflect(TypeBuilder<PersistentDataManager>& type) {
    type.Field("gameData", &PersistentDataManager::gameData)
        .Method("SaveData", &PersistentDataManager::SaveData)
        .Method("LoadData", &PersistentDataManager::LoadData)
        .ExecutionOrder(-100);
}

void PersistentDataManager::Awake() {
    if (instance && instance.get() != this) {
        Object::DestroyImmediate(gameObject());
        return;
    }
    instance = this;
    Object::DontDestroyOnLoad(gameObject());
}

void PersistentDataManager::Start() { LoadData(); }

void PersistentDataManager::OnApplicationQuit() { SaveData(); }

void PersistentDataManager::SaveData() {
    if (!gameData) {
        Log::Error("PersistentDataManager has no GameData to save.");
        return;
    }
    std::string json = JsonUtility::ToJson(*gameData);
    // The store logs its own reason; this line says what was lost.
    bool written = PlayerPrefs::SetString(kGameDataKey, json);
    bool flushed = PlayerPrefs::Save();
    if (!written || !flushed) Log::Error("GameData could not be written to the settings store.");
    Log::Info(json);
}

void PersistentDataManager::LoadData() {
    if (!gameData) {
        Log::Error("PersistentDataManager has no GameData to load into.");
        return;
    }
    std::string json = PlayerPrefs::GetString(kGameDataKey, "");
    if (json.empty()) {
        Log::Info("Game is played first time. No GameData found.");
        return;
    }
    auto stored = std::make_unique<GameData>();
    std::string error;
    if (!JsonUtility::FromJsonOverwrite(json, *stored, &error)) {
        Log::Error("GameData in the settings store could not be read: " + error);
        return;
    }
    Log::Info("GameData loaded from the settings store.");

    // Only the player's progress is restored; the ad configuration always
    // comes from this run's download.
    gameData->CharacterSelected = stored->CharacterSelected;
    gameData->Coins = stored->Coins;
    // The garage indexes this list by car number, so an older, shorter save
    // is padded with locked cars; car 0 is always free.
    size_t garage = gameData->CharacterCompleted.size();
    std::vector<bool> unlocked = stored->CharacterCompleted;
    if (unlocked.size() < garage) unlocked.resize(garage, false);
    if (!unlocked.empty()) unlocked[0] = true;
    gameData->CharacterCompleted = unlocked;
}
