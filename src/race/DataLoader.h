#pragma once

#include <string>

#include "platform/scene/Behaviour.h"

// Reads the race preferences a menu may have stored into the race controller,
// when the race scene starts. Each stored value is applied and logged.
class DataLoader : public Behaviour {
    PITLANE_OBJECT(DataLoader, Behaviour)
public:
    std::string ResourceFolder = "PlayerVehicles/";

    void LoadRacePreferences();
};
