#pragma once

#include "platform/scene/Behaviour.h"

enum class AiDifficulty { Custom = 0, Easy = 1, Meduim = 2, Hard = 3 };

// The AI driver of a racer. Declared here with the tuning the race controller
// writes at start-up; the driving itself belongs to the vehicles work.
class OpponentControl : public Behaviour {
    PITLANE_OBJECT(OpponentControl, Behaviour)
public:
    AiDifficulty difficulty = AiDifficulty::Meduim;
    float accelerationSensitivity = 1;
    float accelerationWander = 0.1f;
    float brakeSensitivity = 1;
    float nitroProbability = 0.5f;
};
