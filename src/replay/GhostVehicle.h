#pragma once

#include "platform/scene/Behaviour.h"

// The best-lap ghost of a time trial, as far as the lap logic and the race
// controller call it. Recording and playing the lap come with the replay
// work; virtual so a test can listen.
class GhostVehicle : public Behaviour {
    PITLANE_OBJECT(GhostVehicle, Behaviour)
public:
    virtual void StartGhost() {}
    virtual void CacheValues() {}
    virtual void UseCachedValues() {}
    virtual void ClearValues() {}
};
