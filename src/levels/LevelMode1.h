#pragma once

#include <vector>

#include "platform/reflect/TypeInfo.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

// One level of game mode 0: where it starts, how long it may take and the pieces that belong to it.
struct LevelMode1 {
    PITLANE_RECORD(LevelMode1)
    Ref<Transform> PlayerPos;
    std::vector<Ref<Transform>> AICarPos;  // start points of the AI cars
    Ref<Transform> AICars;                 // parent of the level's AI cars
    float time = 0;                        // the level's time limit, seconds
    std::vector<Ref<GameObject>> Envoirment;
};
