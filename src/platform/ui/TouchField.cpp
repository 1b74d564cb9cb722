#include "platform/ui/TouchField.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(TouchField)

// Early, so that the frame's movement is published before game code reads it in its Update.
void TouchField::Reflect(TypeBuilder<TouchField>& type) { type.ExecutionOrder(-100); }

void TouchField::OnPointerDown(PointerEventData& event) {
    if (pressed()) return;  // a second finger does not take over
    pointerId_ = event.pointerId;
    position_ = event.position;
    pending_ = Vector2::zero;
}

void TouchField::OnPointerUp(PointerEventData& event) {
    if (event.pointerId != pointerId_) return;
    pointerId_ = PointerEventData::kNone;
    pending_ = Vector2::zero;
}

void TouchField::OnDrag(PointerEventData& event) {
    if (event.pointerId != pointerId_) return;
    pending_ += event.delta;
    position_ = event.position;
}

void TouchField::Update() {
    dragDelta_ = pressed() ? pending_ : Vector2::zero;
    pending_ = Vector2::zero;
}

void TouchField::OnDisable() {
    pointerId_ = PointerEventData::kNone;
    pending_ = dragDelta_ = Vector2::zero;
}
