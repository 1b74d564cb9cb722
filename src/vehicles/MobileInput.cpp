#include "vehicles/MobileInput.h"

#include "platform/reflect/TypeBuilder.h"

void MobileInput::Reflect(TypeBuilder<MobileInput>& type) {
    type.Field("accelerate", &MobileInput::accelerate)
        .Field("brake", &MobileInput::brake)
        .Field("handBrake", &MobileInput::handBrake)
        .Field("nitro", &MobileInput::nitro)
        .Field("steerRight", &MobileInput::steerRight)
        .Field("steerLeft", &MobileInput::steerLeft);
}
