/*
 * Turns pointer positions and arrow moves into a value between two limits, and shows it by moving
 * the anchors of the fill and handle. Pointer input runs through SetFromPointer and
 * SetNormalizedValue to SetValue, where arrow moves join it and listeners are told of a change.
 * The stored value may be raw, so reads go through value(), which applies limits and rounding each
 * time.
 */
#include "platform/ui/Slider.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/RectTransform.h"

PITLANE_DEFINE_TYPE(Slider)

void Slider::Reflect(TypeBuilder<Slider>& type) {
    type.Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("direction", &Slider::direction)
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        // Kept as written while loading: the limits may come later in the file.
        .Property("value", &Slider::value, &Slider::SetValueWithoutNotify)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Method("SetValue", &Slider::SetValue);
}

float Slider::Clamp(float raw) const {
    // The limits may stand in either order: 10 and 0 clamp just as 0 and 10 do.
    float low = Mathf::Min(minValue, maxValue);
    float high = Mathf::Max(minValue, maxValue);
    float clamped = Mathf::Clamp(raw, low, high);
    return wholeNumbers ? Mathf::Round(clamped) : clamped;
}

float Slider::value() const { return Clamp(value_); }

void Slider::SetValueWithoutNotify(float raw) {
    // A 50 stored while maxValue is still 1 reads as 1, then as 50 once maxValue becomes 100.
    // Clamping here would lose it.
    value_ = raw;
    UpdateVisuals();
}

void Slider::SetValue(float raw) {
    float before = value();
    value_ = Clamp(raw);
    UpdateVisuals();
    // Compares limited values, so pushing past an end or dragging within one whole step raises no
    // event. The new value is stored first, so listeners that read the slider see it.
    if (value() != before) onValueChanged.Invoke(value());
}

float Slider::normalizedValue() const {
    // Equal limits leave no range to divide by, so the slider shows its start.
    if (Mathf::Approximately(minValue, maxValue)) return 0;
    return Mathf::InverseLerp(minValue, maxValue, value());
}

void Slider::SetNormalizedValue(float normalized) { SetValue(Mathf::Lerp(minValue, maxValue, normalized)); }

bool Slider::horizontal() const {
    return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
}

// Anchors grow to the right and upwards, so these two directions count from the far end.
bool Slider::reversed() const {
    return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    int axis = horizontal() ? 0 : 1;
    if (RectTransform* fill = fillRect.get()) {
        Vector2 low = Vector2::zero;
        Vector2 high = Vector2::one;
        // At t = 0.3 the fill spans 0 to 0.3, or 0.7 to 1 when reversed; across the axis it keeps
        // the full width.
        if (reversed())
            low[axis] = 1 - t;
        else
            high[axis] = t;
        fill->anchorMin = low;
        fill->anchorMax = high;
    }
    if (RectTransform* handle = handleRect.get()) {
        Vector2 low = Vector2::zero;
        Vector2 high = Vector2::one;
        // Both anchors meet on the axis, so the handle's length there comes from its sizeDelta
        // alone.
        low[axis] = high[axis] = reversed() ? 1 - t : t;
        handle->anchorMin = low;
        handle->anchorMax = high;
    }
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // The limits may have changed since the value was stored, so the parts are placed again.
    UpdateVisuals();
}

void Slider::SetFromPointer(const Vector2& pixel) {
    // The track is the area the handle (or else the fill) moves in.
    const RectTransform* moving = handleRect ? handleRect.get() : fillRect.get();
    // The parent of the moving part is used because anchors are fractions of that parent's
    // rectangle. With no part set, or no parent, the slider's own object serves.
    const GameObject* track =
        moving && moving->gameObject()->parentObject() ? moving->gameObject()->parentObject() : gameObject();
    Rect area = RectTransform::Resolve(*track).screenRect();
    int axis = horizontal() ? 0 : 1;
    float length = axis == 0 ? area.width : area.height;
    if (length <= 0) return;
    // On a track starting at 100 and 200 long, pixel 150 gives 0.25, stored as 0.75 when reversed.
    // A drag past either end stays at that end.
    float t = Mathf::Clamp01((pixel[axis] - area.position()[axis]) / length);
    SetNormalizedValue(reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& event) {
    Selectable::OnPointerDown(event);
    if (isActiveAndEnabled() && IsInteractable()) SetFromPointer(event.position);
}

void Slider::OnDrag(PointerEventData& event) {
    if (isActiveAndEnabled() && IsInteractable()) SetFromPointer(event.position);
}

void Slider::OnMove(MoveDirection move) {
    bool alongAxis = horizontal() ? (move == MoveDirection::Left || move == MoveDirection::Right)
                                  : (move == MoveDirection::Up || move == MoveDirection::Down);
    // Moves across the axis go on to a neighbour, as do all moves while the slider is not
    // interactable.
    if (!alongAxis || !IsInteractable()) {
        Selectable::OnMove(move);
        return;
    }
    bool towardsMax = move == MoveDirection::Right || move == MoveDirection::Up;
    if (reversed()) towardsMax = !towardsMax;
    // With swapped limits the step is negative, so adding it still leads towards maxValue. A range
    // from 0 to 1 moves by 0.1.
    float step = wholeNumbers ? 1.0f : (maxValue - minValue) * 0.1f;
    SetValue(value() + (towardsMax ? step : -step));
}
