#include "shell/PersistentDataManager.h"

#include <memory>
#include <set>

#include "platform/core/Log.h"
#include "platform/json/JsonUtility.h"
#include "platform/json/JsonValue.h"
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
    if (keepStored_) {
        // The stored text could not be read and could not be kept aside either: it stays the one copy.
        Log::Error("GameData not saved: the stored profile could not be read and is kept as it is.");
        Log::Info(json);
        return;
    }
    // A read-only store has said once that progress is not saved; every save point need not repeat it.
    if (PlayerPrefs::IsReadOnly()) {
        Log::Info(json);
        return;
    }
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
    keepStored_ = false;
    std::string json = PlayerPrefs::GetString(kGameDataKey, "");
    if (json.empty()) {
        Log::Info("Game is played first time. No GameData found.");
        return;
    }
    JsonValue::ParseResult parsed = JsonValue::Parse(json);
    if (!parsed.ok || !parsed.value.isObject()) {
        std::string reason =
            parsed.ok ? "/: expected an object, found " + std::string(JsonValue::KindName(parsed.value.kind()))
                      : parsed.Message();
        Log::Error("GameData in the settings store could not be read: " + std::string(kGameDataKey) + ": " + reason);
        KeepUnreadable(json);
        return;
    }

    // Member by member, so that one that does not fit costs only itself.
    auto stored = std::make_unique<GameData>();
    const TypeInfo& type = TypeOf<GameData>();
    std::set<std::string> dropped;
    for (const auto& [key, member] : parsed.value.members()) {
        const FieldInfo* field = type.FindField(key);
        if (!field) continue;
        ReadContext context(kGameDataKey);
        context.strict = false;
        ReadContext::Scope scope(context, key);
        if (!field->read(static_cast<Object*>(stored.get()), member, context)) {
            Log::Error("GameData in the settings store: dropped " + context.error());
            dropped.insert(key);
        }
    }
    if (!dropped.count("Coins") && stored->Coins < 0) {
        Log::Error("GameData in the settings store: dropped " + std::string(kGameDataKey) +
                   ": /Coins: expected a whole number from 0, found " + std::to_string(stored->Coins));
        dropped.insert("Coins");
    }
    if (!dropped.empty()) KeepUnreadable(json);
    Log::Info("GameData loaded from the settings store.");

    // Only the player's progress is restored; the ad configuration always
    // comes from this run's download.
    size_t garage = gameData->CharacterCompleted.size();
    if (!dropped.count("CharacterSelected")) gameData->CharacterSelected = stored->CharacterSelected;
    if (!dropped.count("Coins")) gameData->Coins = stored->Coins;
    if (!dropped.count("CharacterCompleted")) {
        // The garage indexes this list by car number, so an older, shorter save
        // is padded with locked cars; car 0 is always free.
        std::vector<bool> unlocked = stored->CharacterCompleted;
        if (unlocked.size() < garage) unlocked.resize(garage, false);
        if (!unlocked.empty()) unlocked[0] = true;
        gameData->CharacterCompleted = unlocked;
    }
    int selected = gameData->CharacterSelected;
    if (garage > 0 && (selected < 0 || static_cast<size_t>(selected) >= garage)) {
        Log::Warning("GameData: /CharacterSelected: car " + std::to_string(selected) + " is not in the garage of " +
                     std::to_string(garage) + " cars; car 0 is selected");
        gameData->CharacterSelected = 0;
    }
}

void PersistentDataManager::KeepUnreadable(const std::string& text) {
    std::string path = PlayerPrefs::SetAside(kGameDataKey, text);
    if (path.empty()) {
        keepStored_ = true;
        Log::Error("GameData: the stored text could not be kept aside; it is left in the settings store unchanged.");
        return;
    }
    Log::Warning("GameData: the stored text is kept in " + path);
}
