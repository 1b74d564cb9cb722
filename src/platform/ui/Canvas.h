#pragma once

#include "platform/core/Vector2.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/NamedEnumCodec.h"

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

template <>
struct EnumNames<CanvasScaleMode> {
    static constexpr std::pair<CanvasScaleMode, const char*> names[] = {
        {CanvasScaleMode::ConstantPixelSize, "ConstantPixelSize"},
        {CanvasScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"}};
};
template <>
struct FieldCodec<CanvasScaleMode> : NamedEnumCodec<CanvasScaleMode> {};

// A screen-space overlay: everything below it is drawn over the 3D view,
// laid out in reference pixels and scaled to the window. Canvases draw in
// sortingOrder (lowest first); a canvas below another canvas is part of it.
class Canvas : public Behaviour {
    PITLANE_OBJECT(Canvas, Behaviour)
public:
    int sortingOrder = 0;
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{1920, 1080};
    // 0 scales by the width ratio, 1 by the height ratio, between them a
    // geometric blend of the two.
    float matchWidthOrHeight = 0;
    float constantScaleFactor = 1;  // ConstantPixelSize only

    // Window pixels per canvas unit.
    float scaleFactor() const;
    bool isRootCanvas() const;
    Canvas* rootCanvas() const;

    // The size every canvas lays itself out in: the window's drawable
    // area, unless a size was set (tests, offscreen frames).
    static Vector2 screenSize();
    static void SetScreenSize(const Vector2& pixels);
    static void UseWindowSize();

private:
    static inline Vector2 fixedScreenSize_;  // zero: follow the window
};
