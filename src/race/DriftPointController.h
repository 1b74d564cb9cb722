#pragma once

#include "platform/scene/Behaviour.h"

// A car's drift scorer, as far as the standings read it: the banked points
// decide the medal tier in drift races. Scoring comes with the drift work.
class DriftPointController : public Behaviour {
    PITLANE_OBJECT(DriftPointController, Behaviour)
public:
    int driftMultiplier = 1;
    float totalDriftPoints = 0;
    float currentDriftPoints = 0;  // unmultiplied points of the running drift
    float bestDrift = 0;           // best banked drift score
    float longestDrift = 0;        // longest banked drift, seconds
    bool drifting = false;  // the car is sliding; written every frame by the vehicle controller
};
