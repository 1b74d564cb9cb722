#pragma once

#include "platform/core/Vector2.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/IDragHandler.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerUpHandler.h"

// A touch (or mouse) area for steering and turning things: while a pointer
// that went down on it is held, it reports how far that pointer moved in
// the last frame, in window pixels. Needs a raycast target graphic on its
// object (a clear Image will do).
class TouchField : public Behaviour, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
    PITLANE_OBJECT(TouchField, Behaviour)
public:
    bool pressed() const { return pointerId_ != PointerEventData::kNone; }
    // The pointer holding it, or PointerEventData::kNone.
    int pointerId() const { return pointerId_; }
    // Movement during the last frame; zero while not pressed.
    Vector2 dragDelta() const { return dragDelta_; }
    Vector2 pointerPosition() const { return position_; }

    void OnPointerDown(PointerEventData& event) override;
    void OnPointerUp(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;
    bool useDragThreshold() const override { return false; }
    void Update() override;
    void OnDisable() override;

private:
    int pointerId_ = PointerEventData::kNone;
    Vector2 position_;
    Vector2 pending_;
    Vector2 dragDelta_;
};
