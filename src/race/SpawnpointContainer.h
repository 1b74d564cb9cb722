#pragma once

#include <vector>

#include "platform/core/Color.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// Marks the parent object of the starting grid's slots. The race controller
// takes the slots from the children; the list here is for the editor display.
class SpawnpointContainer : public Component {
    PITLANE_OBJECT(SpawnpointContainer, Component)
public:
    std::vector<Ref<Transform>> spawnpoints;
    Color spawnpointColor{1, 0, 0, 0.5f};
};
