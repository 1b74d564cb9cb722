#pragma once

#include "platform/reflect/TypeInfo.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"

// One line of the standings, and the order between two lines.
struct Ranker {
    PITLANE_RECORD(Ranker)
    Ref<GameObject> racer;
    float raceCompletion = 0;  // completion percent minus rank / 10000, the rank breaking ties
    float speedRecord = 0;     // summed speed-trap speeds: the key of speed-trap races

    // Below 0 when x orders before y; NaN orders before every number.
    static int Compare(const Ranker& x, const Ranker& y);
};
