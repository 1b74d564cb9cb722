/*
 * Registers the spring's three values by name with the reflection system, through one chained
 * builder.
 */
#include "platform/physics/JointSpring.h"

#include "platform/reflect/TypeBuilder.h"

void JointSpring::Reflect(TypeBuilder<JointSpring>& type) {
    type.Field("spring", &JointSpring::spring)
        .Field("damper", &JointSpring::damper)
        .Field("targetPosition", &JointSpring::targetPosition);
}
