#pragma once

#include "platform/reflect/TypeInfo.h"
#include "platform/scene/Ref.h"
#include "vehicles/UIButton.h"

// The on-screen hold buttons, bound at run time by the mobile controls.
struct MobileInput {
    PITLANE_RECORD(MobileInput)

    Ref<UIButton> accelerate;
    Ref<UIButton> brake;
    Ref<UIButton> handBrake;
    Ref<UIButton> nitro;
    Ref<UIButton> steerRight;
    Ref<UIButton> steerLeft;

    // Puts a hold button in the slot of its action; false for the actions that have no slot here.
    bool Bind(UIButton* button);
};
