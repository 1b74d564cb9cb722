#pragma once

#include "platform/ui/IDragHandler.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

template <>
struct EnumNames<SliderDirection> {
    static constexpr std::pair<SliderDirection, const char*> names[] = {{SliderDirection::LeftToRight, "LeftToRight"},
                                                                        {SliderDirection::RightToLeft, "RightToLeft"},
                                                                        {SliderDirection::BottomToTop, "BottomToTop"},
                                                                        {SliderDirection::TopToBottom, "TopToBottom"}};
};
template <>
struct FieldCodec<SliderDirection> : NamedEnumCodec<SliderDirection> {};

// A value between two limits, set by pointing or dragging along it or by
// the arrows of its axis (volume, sensitivity). The fill rectangle spans
// from the start to the value; the handle sits at the value.
class Slider : public Selectable, public IDragHandler {
    PITLANE_OBJECT(Slider, Selectable)
public:
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    UIEvent<float> onValueChanged;

    // Within the limits (and whole when wholeNumbers is on).
    float value() const;
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    // 0 at minValue, 1 at maxValue.
    float normalizedValue() const;
    void SetNormalizedValue(float normalized);

    void OnEnable() override;
    void OnPointerDown(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;
    bool useDragThreshold() const override { return false; }
    void OnMove(MoveDirection direction) override;

private:
    float Clamp(float value) const;
    bool horizontal() const;
    bool reversed() const;
    void SetFromPointer(const Vector2& pixel);
    void UpdateVisuals();
    float value_ = 0;
};
