#pragma once

#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Transform;

// Opens the session's level: switches on that level's layout (every layout starts inactive), gives the
// session the level's track and its lap and AI-car counts, puts the player's car on the level's start point
// and lets it drive.
class LevelStarter : public Behaviour {
    PITLANE_OBJECT(LevelStarter, Behaviour)
public:
    // Layout roots of game modes 0, 1 and 2, by level number.
    std::vector<Ref<GameObject>> mode1Levels;
    std::vector<Ref<GameObject>> mode2Levels;
    std::vector<Ref<GameObject>> mode3Levels;
    // The four-row result table that the checkpoint and finish lines fill; lap levels fill rows of their own
    // and leave it hidden.
    Ref<GameObject> resultTable;

    void Start() override;

    // The layout root of the session's level, or null.
    GameObject* CurrentLevel() const;

private:
    Transform* PlayerStart() const;
    // The run's first level scene takes levelMode and levelNumber from the settings (as with --set) over the
    // session's, so the scene can be started on any level directly.
    static void ApplyLevelSettings();

    static inline bool levelSettingsApplied_ = false;
};
