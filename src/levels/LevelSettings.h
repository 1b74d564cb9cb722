#pragma once

#include "platform/scene/Component.h"

// The race of one level, on its layout's root object: the track whose ground it is laid on, and how many
// laps and AI cars the lap line and the position triggers count with.
class LevelSettings : public Component {
    PITLANE_OBJECT(LevelSettings, Component)
public:
    int track = 0;
    int laps = 1;
    int aiCars = 0;
};
