#pragma once

#include "platform/core/Color.h"
#include "platform/reflect/TypeInfo.h"

// The tints a selectable fades its graphic to in each of its states.
struct ColorBlock {
    PITLANE_RECORD(ColorBlock)
    Color normalColor = Color::white;
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;  // seconds of real time
};
