#pragma once

#include "platform/core/Rect.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"

class Canvas;

// Where a UI element sits inside its parent's rectangle. The anchors are
// fractions of the parent's rectangle; `anchoredPosition` places the pivot
// relative to the anchors' reference point and `sizeDelta` is the size
// beyond the anchors' span. Lengths are canvas units (reference pixels).
// The object's Transform gives the hierarchy and a scale about the pivot;
// its position and rotation play no part in UI layout.
class RectTransform final : public Component {
    PITLANE_OBJECT(RectTransform, Component)
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};

    // How an object's own coordinates reach the screen: its rectangle in
    // the space it was laid out in, and the map from that space to pixels.
    struct Layout {
        Rect rect;
        Vector2 scale{1, 1};  // pixels per unit
        Vector2 offset;       // pixels

        Vector2 ToScreen(const Vector2& point) const {
            return {offset.x + scale.x * point.x, offset.y + scale.y * point.y};
        }
        Vector2 FromScreen(const Vector2& pixel) const {
            return {(pixel.x - offset.x) / scale.x, (pixel.y - offset.y) / scale.y};
        }
        Rect screenRect() const { return Span(ToScreen(rect.position()), ToScreen({rect.xMax(), rect.yMax()})); }
        static Rect Span(const Vector2& min, const Vector2& max) {
            return {min.x, min.y, max.x - min.x, max.y - min.y};
        }
    };
    // The layout of any object: a root canvas fills the screen at its
    // scale factor; an object without a RectTransform takes its parent's
    // rectangle; an object outside every canvas is laid out on the screen.
    static Layout Resolve(const GameObject& object);
    // One step down: `object` laid out inside its parent's layout.
    static Layout Child(const GameObject& object, const Layout& parent);

    // Relative to the pivot, unscaled: (-pivot * size, size).
    Rect rect() const;
    // In window pixels with every scale applied, bottom-left origin.
    Rect screenRect() const;
    // In units of the root canvas (reference pixels), from its bottom-left.
    Rect canvasRect() const;
    // Bottom-left, top-left, top-right, bottom-right, in window pixels.
    void GetWorldCorners(Vector3 corners[4]) const;
    // The same corners as rect(), in this object's own units.
    void GetLocalCorners(Vector3 corners[4]) const;

    // The pivot in window pixels; setting it moves anchoredPosition.
    Vector2 position() const;
    void SetPosition(const Vector2& pixel);

    // Edges relative to the anchors: lower-left and upper-right corners.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(const Vector2& value);
    void SetOffsetMax(const Vector2& value);
    // Fills the parent's rectangle, inset by the given units on every side.
    void Stretch(float inset = 0);

    // The outermost canvas above (or on) this object, or none.
    Canvas* rootCanvas() const;
};
