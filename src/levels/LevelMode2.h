#pragma once

#include <vector>

#include "platform/reflect/TypeInfo.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

// One level of game mode 1: where it starts, how long it may take and the pieces that belong to it.
struct LevelMode2 {
    PITLANE_RECORD(LevelMode2)
    Ref<Transform> PlayerPos;
    float time = 0;  // the level's time limit, seconds
    std::vector<Ref<GameObject>> Envoirment;
};
