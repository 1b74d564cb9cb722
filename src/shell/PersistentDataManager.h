#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "shell/GameData.h"

// Restores the saved part of the profile when the game starts and writes the
// whole profile back, as JSON under "GameData", at every save point.
class PersistentDataManager : public Behaviour {
    PITLANE_OBJECT(PersistentDataManager, Behaviour)
public:
    static inline Ref<PersistentDataManager> instance;

    Ref<GameData> gameData;

    void Awake() override;
    void Start() override;
    void OnApplicationQuit() override;

    void SaveData();
    void LoadData();
};
