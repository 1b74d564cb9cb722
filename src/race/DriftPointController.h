#pragma once

#include "platform/scene/Behaviour.h"

// A car's drift scorer, as far as the standings read it: the banked points
// decide the medal tier in drift races. Scoring comes with the drift work.
class DriftPointController : public Behaviour {
    PITLANE_OBJECT(DriftPointController, Behaviour)
public:
    float totalDriftPoints = 0;
    bool drifting = false;  // the car is sliding; written every frame by the vehicle controller
};
