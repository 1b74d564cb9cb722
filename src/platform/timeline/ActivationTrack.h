#pragma once

#include "platform/reflect/FieldCodec.h"
#include "platform/scene/Ref.h"
#include "platform/ui/NamedEnumCodec.h"

// What an activation track leaves its object as once the cut-scene stops.
enum class PostPlayback { LeaveAsIs, Active, Inactive, Revert };

template <>
struct EnumNames<PostPlayback> {
    static constexpr std::pair<PostPlayback, const char*> names[] = {{PostPlayback::LeaveAsIs, "LeaveAsIs"},
                                                                     {PostPlayback::Active, "Active"},
                                                                     {PostPlayback::Inactive, "Inactive"},
                                                                     {PostPlayback::Revert, "Revert"}};
};
template <>
struct FieldCodec<PostPlayback> : NamedEnumCodec<PostPlayback> {};

// Shows an object from `start` until `end` seconds into the cut-scene and
// hides it the rest of the time.
struct ActivationTrack {
    PITLANE_RECORD(ActivationTrack)
    Ref<GameObject> target;
    float start = 0;
    float end = 0;
    PostPlayback postPlayback = PostPlayback::LeaveAsIs;

    void Evaluate(float time) const;
};
