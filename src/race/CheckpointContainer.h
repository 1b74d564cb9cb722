#pragma once

#include "platform/scene/Component.h"

// Marks the parent object of a track's checkpoints.
class CheckpointContainer : public Component {
    PITLANE_OBJECT(CheckpointContainer, Component)
};
