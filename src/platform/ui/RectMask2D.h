#pragma once

#include "platform/scene/Behaviour.h"

// Clips everything below its object to its rectangle, for drawing and for
// pointers alike.
class RectMask2D : public Behaviour {
    PITLANE_OBJECT(RectMask2D, Behaviour)
};
