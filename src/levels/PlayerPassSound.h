#pragma once

#include "platform/scene/Behaviour.h"

// Plays its object's sound as the player drives through.
class PlayerPassSound : public Behaviour {
    PITLANE_OBJECT(PlayerPassSound, Behaviour)
public:
    void OnTriggerEnter(Collider* other) override;
};
