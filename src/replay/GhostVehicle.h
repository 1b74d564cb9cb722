#pragma once

#include "platform/scene/Behaviour.h"

// The best-lap ghost of a time trial, as far as the lap logic and the race
// controller call it. Recording and playing the lap come with the replay
// work; virtual so a test can listen.
class GhostVehicle : public Behaviour {
    PITLANE_OBJECT(GhostVehicle, Behaviour)
public:
    bool play = false;  // the ghost is playing its lap back (the bike's lean then leaves the chassis alone)

    virtual void StartGhost() {}
    virtual void CacheValues() {}
    virtual void UseCachedValues() {}
    virtual void ClearValues() {}
};
