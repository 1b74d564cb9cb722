/*
 * Registers a key's time, position and rotation with the reflection system under their own names.
 */
#include "platform/timeline/TransformKey.h"

#include "platform/reflect/TypeBuilder.h"

void TransformKey::Reflect(TypeBuilder<TransformKey>& type) {
    type.Field("time", &TransformKey::time)
        .Field("position", &TransformKey::position)
        .Field("rotation", &TransformKey::rotation);
}
