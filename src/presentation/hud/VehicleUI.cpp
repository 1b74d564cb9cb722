/*
 * Registers the speedometer record with the reflection system and computes the needle's angle from
 * a speed.
 */
#include "presentation/hud/VehicleUI.h"

#include "platform/core/Mathf.h"
#include "platform/reflect/TypeBuilder.h"

void VehicleUI::Reflect(TypeBuilder<VehicleUI>& type) {
    type.Field("currentSpeed", &VehicleUI::currentSpeed)
        .Field("currentGear", &VehicleUI::currentGear)
        .Field("nitroBar", &VehicleUI::nitroBar)
        .Field("speedText3D", &VehicleUI::speedText3D)
        .Field("gearText3D", &VehicleUI::gearText3D)
        .Field("needle", &VehicleUI::needle)
        .Field("minNeedleAngle", &VehicleUI::minNeedleAngle)
        .Field("maxNeedleAngle", &VehicleUI::maxNeedleAngle)
        .Field("rotationMultiplier", &VehicleUI::rotationMultiplier)
        .Field("needleRotation", &VehicleUI::needleRotation);
}

// The speed is divided by maxNeedleAngle, so changing that value alters both the end stop and the
// scale. With the defaults, 110 gives 0.5 * 0.85 = 0.425 of the 240 degree sweep, or -20 + 102 =
// 82 degrees. The needle reaches its stop at about 259, and a negative speed or a zero
// maxNeedleAngle leaves it at minNeedleAngle.
float VehicleUI::NeedleAngle(float speed) const {
    float fraction = maxNeedleAngle != 0 ? speed / maxNeedleAngle : 0;
    return minNeedleAngle + (maxNeedleAngle - minNeedleAngle) * Mathf::Clamp01(fraction * rotationMultiplier);
}
