/*
 * Places the target by finding the keys around the given time and blending between them; nothing
 * is kept between calls, so time may jump either way.
 */
#include "platform/timeline/TransformTrack.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/Transform.h"

void TransformTrack::Reflect(TypeBuilder<TransformTrack>& type) {
    type.Field("target", &TransformTrack::target)
        .Field("keys", &TransformTrack::keys)
        .Field("smooth", &TransformTrack::smooth);
}

// Relies on the keys being in time order.
float TransformTrack::end() const { return keys.empty() ? 0 : keys.back().time; }

void TransformTrack::Evaluate(float time) const {
    Transform* moved = target.get();
    if (!moved || keys.empty()) return;
    // Becomes the index of the first key later than time: 0 before the first key, the key count
    // from the last one on.
    size_t next = 0;
    while (next < keys.size() && keys[next].time <= time) ++next;
    if (next == 0 || next == keys.size()) {
        const TransformKey& held = keys[next == 0 ? 0 : keys.size() - 1];
        moved->SetLocalPosition(held.position);
        moved->SetLocalRotation(Quaternion::Euler(held.rotation));
        return;
    }
    const TransformKey& from = keys[next - 1];
    const TransformKey& to = keys[next];
    float span = to.time - from.time;
    // Keys at 2 and 4 with time 2.5 give 0.25.
    float t = span > 0 ? (time - from.time) / span : 1;
    if (smooth) t = Mathf::SmoothStep(0, 1, t);
    moved->SetLocalPosition(Vector3::Lerp(from.position, to.position, t));
    moved->SetLocalRotation(Quaternion::Slerp(Quaternion::Euler(from.rotation), Quaternion::Euler(to.rotation), t));
}
