#pragma once

#include "platform/scene/Behaviour.h"

// The player's input on a racer. The race core only switches it on and off.
class PlayerControl : public Behaviour {
    PITLANE_OBJECT(PlayerControl, Behaviour)
};
