#pragma once

#include "platform/reflect/TypeInfo.h"
#include "platform/render/TextMesh.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

// The speedometer, gear, needle and nitro bar.
struct VehicleUI {
    PITLANE_RECORD(VehicleUI)
    Ref<Text> currentSpeed;
    Ref<Text> currentGear;
    Ref<Image> nitroBar;
    Ref<TextMesh> speedText3D;
    Ref<TextMesh> gearText3D;
    Ref<RectTransform> needle;
    float minNeedleAngle = -20;
    float maxNeedleAngle = 220;
    float rotationMultiplier = 0.85f;
    float needleRotation = 0;

    // The needle's angle for a speed, in degrees: the angle range doubles as the speed scale.
    float NeedleAngle(float speed) const;
};
