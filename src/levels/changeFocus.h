#pragma once

#include "platform/scene/Behaviour.h"

// A trigger that takes itself away once the player has passed it.
class changeFocus : public Behaviour {
    PITLANE_OBJECT(changeFocus, Behaviour)
public:
    void OnTriggerEnter(Collider* other) override;
};
