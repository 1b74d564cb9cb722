#pragma once

#include "platform/scene/Component.h"

enum class CheckpointType { Speedtrap = 0, TimeCheckpoint = 1 };

// A speed trap or time checkpoint: a trigger volume below the object tagged
// "CheckPoint". Racers register their passes through it.
class Checkpoint : public Component {
    PITLANE_OBJECT(Checkpoint, Component)
public:
    CheckpointType checkpointType = CheckpointType::Speedtrap;
    float timeToAdd = 10;  // seconds a time checkpoint adds to the racer's timer
};
