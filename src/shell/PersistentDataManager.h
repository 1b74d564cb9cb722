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
    // A member of the stored text that does not read (a wrong type, out of range) is dropped alone, with an error
    // line; the text is then kept aside in a file beside the store before any save can replace it.
    void LoadData();

private:
    void KeepUnreadable(const std::string& text);

    // True while the stored text could not be read nor kept aside: saving would lose it, so it is not replaced.
    bool keepStored_ = false;
};
