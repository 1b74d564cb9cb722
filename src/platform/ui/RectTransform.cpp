/*
 * Works out where an object's rectangle lands by climbing to the topmost object and then laying
 * out each level inside the one above. Layouts are not cached here: a query repeats the walk, so
 * edits to anchors or scale show at once and the cost grows with depth. A layout keeps its
 * rectangle unscaled, beside a scale and offset that map it to pixels, and the screen and corner
 * queries are read from it. The offset getters and setters and Stretch work on the fields alone.
 */
#include "platform/ui/RectTransform.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/Canvas.h"

PITLANE_DEFINE_TYPE(RectTransform)

void RectTransform::Reflect(TypeBuilder<RectTransform>& type) {
    type.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
}

namespace {

// The outermost frame, for an object with no parent; one unit is one pixel here, as the layout
// keeps its default scale of 1.
RectTransform::Layout ScreenLayout() {
    RectTransform::Layout layout;
    Vector2 screen = Canvas::screenSize();
    layout.rect = {0, 0, screen.x, screen.y};
    return layout;
}

Vector2 Mul(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }

}  // namespace

RectTransform::Layout RectTransform::Child(const GameObject& object, const Layout& parent) {
    // A root canvas ignores the parent layout and its own anchors. On a 1920 by 1080 screen with a
    // scale factor of 1.5 it measures 1280 by 720 units, and the scale brings that back to the
    // full screen.
    if (const Canvas* canvas = object.GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
        float scale = canvas->scaleFactor();
        Vector2 screen = Canvas::screenSize();
        Layout layout;
        layout.rect = {0, 0, screen.x / scale, screen.y / scale};
        layout.scale = {scale, scale};
        return layout;
    }
    const RectTransform* self = object.GetComponent<RectTransform>();
    if (!self) return parent;

    const Rect& area = parent.rect;
    // On one axis: a parent from 0 to 200 with anchors 0.25 and 0.75 gives a span from 50 to 150.
    // A sizeDelta of -20 makes the size 80; pivot 0.5 and anchoredPosition 10 put the pivot at
    // 110, so the rectangle starts at 70.
    Vector2 anchorLow = area.position() + Mul(area.size(), self->anchorMin);
    Vector2 anchorHigh = area.position() + Mul(area.size(), self->anchorMax);
    Vector2 span = anchorHigh - anchorLow;
    Vector2 size = span + self->sizeDelta;
    Vector2 pivotAt = anchorLow + Mul(span, self->pivot) + self->anchoredPosition;

    Layout layout;
    layout.rect = {pivotAt.x - size.x * self->pivot.x, pivotAt.y - size.y * self->pivot.y, size.x, size.y};
    // The object's own scale works about its pivot, and on everything below it.
    Vector3 own = object.transform()->localScale();
    Vector2 scale{own.x, own.y};
    layout.scale = Mul(parent.scale, scale);
    // Chosen so that the pivot maps to the same pixel with or without the object's own scale.
    // Under a parent of scale 1 and offset 0, a pivot at 110 with own scale 2 gives offset -110,
    // and 2 * 110 - 110 is 110 again.
    layout.offset = parent.offset + Mul(parent.scale, pivotAt - Mul(scale, pivotAt));
    return layout;
}

RectTransform::Layout RectTransform::Resolve(const GameObject& object) {
    GameObject* parent = object.parentObject();
    return Child(object, parent ? Resolve(*parent) : ScreenLayout());
}

Rect RectTransform::rect() const {
    Rect own = Resolve(*gameObject()).rect;
    return {-pivot.x * own.width, -pivot.y * own.height, own.width, own.height};
}

Rect RectTransform::screenRect() const { return Resolve(*gameObject()).screenRect(); }

Rect RectTransform::canvasRect() const {
    Rect pixels = screenRect();
    const Canvas* canvas = rootCanvas();
    // With no canvas above, a unit is a pixel.
    float scale = canvas ? canvas->scaleFactor() : 1.0f;
    return {pixels.x / scale, pixels.y / scale, pixels.width / scale, pixels.height / scale};
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    Rect r = screenRect();
    corners[0] = {r.xMin(), r.yMin(), 0};
    corners[1] = {r.xMin(), r.yMax(), 0};
    corners[2] = {r.xMax(), r.yMax(), 0};
    corners[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetLocalCorners(Vector3 corners[4]) const {
    Rect r = rect();
    corners[0] = {r.xMin(), r.yMin(), 0};
    corners[1] = {r.xMin(), r.yMax(), 0};
    corners[2] = {r.xMax(), r.yMax(), 0};
    corners[3] = {r.xMax(), r.yMin(), 0};
}

Vector2 RectTransform::position() const {
    Layout layout = Resolve(*gameObject());
    return layout.ToScreen(layout.rect.position() + Mul(layout.rect.size(), pivot));
}

void RectTransform::SetPosition(const Vector2& pixel) {
    GameObject* parent = gameObject()->parentObject();
    Layout outer = parent ? Resolve(*parent) : ScreenLayout();
    Layout own = Child(*gameObject(), outer);
    Vector2 pivotAt = own.rect.position() + Mul(own.rect.size(), pivot);
    // The pixel goes through the parent's layout, because anchoredPosition is measured in the
    // parent's units. Adding only the difference leaves anchors and size untouched.
    anchoredPosition += outer.FromScreen(pixel) - pivotAt;
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition - Mul(sizeDelta, pivot); }

Vector2 RectTransform::offsetMax() const { return anchoredPosition + Mul(sizeDelta, Vector2::one - pivot); }

void RectTransform::SetOffsetMin(const Vector2& value) {
    // The upper-right edge must stay put. Raising the lower edge by 10 with pivot 0.5 cuts the
    // size by 10 and moves the pivot by 5, so offsetMax changes by 5 - 5 = 0.
    Vector2 change = value - offsetMin();
    sizeDelta -= change;
    anchoredPosition += Mul(change, Vector2::one - pivot);
}

void RectTransform::SetOffsetMax(const Vector2& value) {
    Vector2 change = value - offsetMax();
    sizeDelta += change;
    anchoredPosition += Mul(change, pivot);
}

void RectTransform::Stretch(float inset) {
    anchorMin = Vector2::zero;
    anchorMax = Vector2::one;
    sizeDelta = {-2 * inset, -2 * inset};
    // Makes offsetMin equal inset and offsetMax equal -inset for any pivot. With inset 10 and
    // pivot 0 the position is 10 and the size delta -20, so the edges are 10 and -10.
    anchoredPosition = {inset * (1 - 2 * pivot.x), inset * (1 - 2 * pivot.y)};
}

Canvas* RectTransform::rootCanvas() const {
    Canvas* found = nullptr;
    // Goes on climbing after a hit and overwrites it, so a nested canvas gives way to one higher
    // up.
    for (const GameObject* object = gameObject(); object; object = object->parentObject())
        if (Canvas* canvas = object->GetComponent<Canvas>()) found = canvas;
    return found;
}
