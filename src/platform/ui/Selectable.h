#pragma once

#include <vector>

#include "platform/core/Rect.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/ColorBlock.h"
#include "platform/ui/IDeselectHandler.h"
#include "platform/ui/IMoveHandler.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerEnterHandler.h"
#include "platform/ui/IPointerExitHandler.h"
#include "platform/ui/IPointerUpHandler.h"
#include "platform/ui/ISelectHandler.h"
#include "platform/ui/NamedEnumCodec.h"
#include "platform/ui/Navigation.h"

class Graphic;

enum class SelectableTransition { None, ColorTint };

template <>
struct EnumNames<SelectableTransition> {
    static constexpr std::pair<SelectableTransition, const char*> names[] = {
        {SelectableTransition::None, "None"}, {SelectableTransition::ColorTint, "ColorTint"}};
};
template <>
struct FieldCodec<SelectableTransition> : NamedEnumCodec<SelectableTransition> {};

// A control the player can point at, press and reach with the arrows or
// the d-pad: the base of buttons, toggles, sliders and drop-downs. It tints
// its target graphic by state and moves the selection to its neighbours.
class Selectable : public Behaviour,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IMoveHandler {
    PITLANE_OBJECT(Selectable, Behaviour)
public:
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

    bool interactable = true;
    SelectableTransition transition = SelectableTransition::ColorTint;
    ColorBlock colors;
    // The graphic that is tinted; the one on this object when none is set.
    Ref<Graphic> targetGraphic;
    Navigation navigation;

    // Its own switch and every canvas group above it allow it.
    bool IsInteractable() const;
    State state() const;
    bool isSelected() const { return selected_; }
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }
    void Select();

    // The selectable the arrows lead to from here, or none.
    Selectable* FindSelectableOnLeft() const;
    Selectable* FindSelectableOnRight() const;
    Selectable* FindSelectableOnUp() const;
    Selectable* FindSelectableOnDown() const;
    // The nearest reachable selectable in a screen direction (Automatic mode).
    Selectable* FindSelectable(const Vector2& direction) const;
    // Where keyboard and pad navigation starts with nothing selected: the
    // topmost, then leftmost, reachable selectable.
    static Selectable* FindFirst();
    // Active, enabled selectables in the order they were enabled.
    static const std::vector<Selectable*>& allSelectables();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

    void OnPointerEnter(PointerEventData& event) override;
    void OnPointerExit(PointerEventData& event) override;
    void OnPointerDown(PointerEventData& event) override;
    void OnPointerUp(PointerEventData& event) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnMove(MoveDirection direction) override;

protected:
    // Shows the pressed look for a moment (a press by keyboard or pad).
    void FlashPressed();
    void RefreshState(bool instant = false);
    Rect screenRect() const;
    // Not hidden behind another raycast target at its centre, and on screen.
    bool IsReachable() const;

private:
    Selectable* Navigate(MoveDirection direction) const;
    Color StateColor(State state) const;

    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool selected_ = false;
    float flashUntil_ = -1;
    State shown_ = State::Normal;
    bool shownOnce_ = false;
};
