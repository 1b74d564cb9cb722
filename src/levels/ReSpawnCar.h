/*
 * Holds a single Transform reference, SpawnCar, with no behaviour of its own.
 */
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

// A level's respawn point.
class ReSpawnCar : public Component {
    PITLANE_OBJECT(ReSpawnCar, Component)
public:
    Ref<Transform> SpawnCar;
};
