#pragma once

#include <vector>

#include "platform/reflect/FieldCodec.h"
#include "platform/scene/Ref.h"
#include "platform/timeline/TransformKey.h"

// Moves a transform through its keys (a camera flying along the grid):
// straight between keys, easing in and out of each with `smooth`; before
// the first key it waits at it, after the last it stays at the last.
struct TransformTrack {
    PITLANE_RECORD(TransformTrack)
    Ref<Transform> target;
    std::vector<TransformKey> keys;  // in time order
    bool smooth = true;

    float end() const;
    void Evaluate(float time) const;
};
