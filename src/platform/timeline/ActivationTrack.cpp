/*
 * Switches the target on or off by comparing the given time with the track's span.
 */
#include "platform/timeline/ActivationTrack.h"

#include "platform/reflect/TypeBuilder.h"

void ActivationTrack::Reflect(TypeBuilder<ActivationTrack>& type) {
    type.Field("target", &ActivationTrack::target)
        .Field("start", &ActivationTrack::start)
        .Field("end", &ActivationTrack::end)
        .Field("postPlayback", &ActivationTrack::postPlayback);
}

void ActivationTrack::Evaluate(float time) const {
    GameObject* object = target.get();
    if (!object) return;
    // The end is exclusive: a span from 2 to 5 shows the object at 2 and hides it at 5.
    bool active = time >= start && time < end;
    if (object->activeSelf() != active) object->SetActive(active);
}
