/*
 * Derives one visual state from pointer, selection and flash flags and fades the target graphic's
 * tint to match. Callbacks set a flag and refresh, while the LateUpdate poll picks up changes that
 * arrive without a callback. Enabled instances sit in one shared list, which the directional
 * search and the choice of a first control scan. A move finds a neighbour and calls Select, which
 * only asks the event system; the selected flag itself changes in OnSelect, OnDeselect and
 * OnDisable.
 */
#include "platform/ui/Selectable.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

PITLANE_DEFINE_TYPE(Selectable)

void Selectable::Reflect(TypeBuilder<Selectable>& type) {
    type.Field("interactable", &Selectable::interactable)
        .Field("transition", &Selectable::transition)
        .Field("colors", &Selectable::colors)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("navigation", &Selectable::navigation)
        .Method("Select", &Selectable::Select);
}

namespace {

// Built on first use, so it does not depend on the order of static initialisation. It holds plain
// pointers and owns nothing: OnEnable adds, and OnDisable and OnDestroy must remove, or the
// searches would follow a dead pointer.
std::vector<Selectable*>& Live() {
    static std::vector<Selectable*> live;
    return live;
}

}  // namespace

const std::vector<Selectable*>& Selectable::allSelectables() { return Live(); }

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::InteractableAt(*gameObject()); }

Selectable::State Selectable::state() const {
    // The order is the priority, and the first match wins: a disabled control looks disabled even
    // while held down, and a press hides the hover look.
    if (!IsInteractable()) return State::Disabled;
    if (pointerDown_ || Time::unscaledTime < flashUntil_) return State::Pressed;
    if (pointerInside_) return State::Highlighted;
    if (selected_) return State::Selected;
    return State::Normal;
}

Color Selectable::StateColor(State state) const {
    switch (state) {
        case State::Highlighted:
            return colors.highlightedColor * colors.colorMultiplier;
        case State::Pressed:
            return colors.pressedColor * colors.colorMultiplier;
        case State::Selected:
            return colors.selectedColor * colors.colorMultiplier;
        case State::Disabled:
            return colors.disabledColor * colors.colorMultiplier;
        case State::Normal:
            break;
    }
    return colors.normalColor * colors.colorMultiplier;
}

void Selectable::RefreshState(bool instant) {
    State now = state();
    // Stops the per-frame poll from starting the same fade again and again. shownOnce_ lets the
    // first call through, since shown_ starts as Normal and would otherwise pass for already
    // drawn.
    if (shownOnce_ && now == shown_ && !instant) return;
    shown_ = now;
    shownOnce_ = true;
    if (transition != SelectableTransition::ColorTint) return;
    if (Graphic* graphic = targetGraphic.get())
        graphic->CrossFadeTint(StateColor(now), instant ? 0 : colors.fadeDuration);
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    Live().push_back(this);
    RefreshState(true);
}

void Selectable::OnDisable() {
    std::erase(Live(), this);
    // Dropped here so that the control does not come back highlighted or pressed when it is
    // enabled again.
    pointerInside_ = pointerDown_ = false;
    flashUntil_ = -1;
    selected_ = false;
    // The event system keeps its own record of the selection, which would otherwise go on naming
    // this object.
    if (EventSystem::current()->currentSelectedGameObject() == gameObject())
        EventSystem::current()->SetSelectedGameObject(nullptr);
    RefreshState(true);
}

// Erasing a pointer that is no longer in the list does nothing, so this can follow OnDisable.
void Selectable::OnDestroy() { std::erase(Live(), this); }

// Polled, so that game code may flip `interactable` or a group's switch directly.
void Selectable::LateUpdate() { RefreshState(); }

void Selectable::FlashPressed() {
    // No timer is kept: the poll in LateUpdate sees the mark pass and ends the flash. A
    // fadeDuration of 0.1 holds it for 0.1 seconds, and one of 0 still holds it for 0.05, long
    // enough to be seen.
    flashUntil_ = Time::unscaledTime + Mathf::Max(colors.fadeDuration, 0.05f);
    RefreshState();
}

void Selectable::Select() {
    if (isActiveAndEnabled()) EventSystem::current()->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    RefreshState();
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    RefreshState();
}

void Selectable::OnPointerDown(PointerEventData&) {
    // A control with navigation None still shows the press but does not take the selection. The
    // flag below is set even when the control is not interactable, because state() tests for
    // Disabled first.
    if (IsInteractable() && navigation.mode != NavigationMode::None) Select();
    pointerDown_ = true;
    RefreshState();
}

void Selectable::OnPointerUp(PointerEventData&) {
    pointerDown_ = false;
    RefreshState();
}

void Selectable::OnSelect() {
    selected_ = true;
    RefreshState();
}

void Selectable::OnDeselect() {
    selected_ = false;
    RefreshState();
}

void Selectable::OnMove(MoveDirection direction) {
    // With no neighbour that way, the selection stays where it is.
    if (Selectable* next = Navigate(direction)) next->Select();
}

Selectable* Selectable::Navigate(MoveDirection direction) const {
    switch (direction) {
        case MoveDirection::Left:
            return FindSelectableOnLeft();
        case MoveDirection::Right:
            return FindSelectableOnRight();
        case MoveDirection::Up:
            return FindSelectableOnUp();
        case MoveDirection::Down:
            return FindSelectableOnDown();
        case MoveDirection::None:
            break;
    }
    return nullptr;
}

namespace {

// Accepts null, so an explicit link left empty is simply refused. Mode None also keeps a control
// from being a target, not just from moving on.
bool Usable(const Selectable* candidate) {
    return candidate && candidate->isActiveAndEnabled() && candidate->IsInteractable() &&
           candidate->navigation.mode != NavigationMode::None;
}

}  // namespace

Selectable* Selectable::FindSelectableOnLeft() const {
    // An explicit link that is empty or unusable ends the move; it does not fall back to the
    // search. Modes that do not cover this axis give null, and the other three directions follow
    // the same pattern.
    if (navigation.mode == NavigationMode::Explicit)
        return Usable(navigation.selectOnLeft.get()) ? navigation.selectOnLeft.get() : nullptr;
    if (navigation.mode == NavigationMode::Horizontal || navigation.mode == NavigationMode::Automatic)
        return FindSelectable(Vector2::left);
    return nullptr;
}

Selectable* Selectable::FindSelectableOnRight() const {
    if (navigation.mode == NavigationMode::Explicit)
        return Usable(navigation.selectOnRight.get()) ? navigation.selectOnRight.get() : nullptr;
    if (navigation.mode == NavigationMode::Horizontal || navigation.mode == NavigationMode::Automatic)
        return FindSelectable(Vector2::right);
    return nullptr;
}

Selectable* Selectable::FindSelectableOnUp() const {
    if (navigation.mode == NavigationMode::Explicit)
        return Usable(navigation.selectOnUp.get()) ? navigation.selectOnUp.get() : nullptr;
    if (navigation.mode == NavigationMode::Vertical || navigation.mode == NavigationMode::Automatic)
        return FindSelectable(Vector2::up);
    return nullptr;
}

Selectable* Selectable::FindSelectableOnDown() const {
    if (navigation.mode == NavigationMode::Explicit)
        return Usable(navigation.selectOnDown.get()) ? navigation.selectOnDown.get() : nullptr;
    if (navigation.mode == NavigationMode::Vertical || navigation.mode == NavigationMode::Automatic)
        return FindSelectable(Vector2::down);
    return nullptr;
}

// Goes through Resolve instead of the component, so an object without a RectTransform still gets
// its parent's area.
Rect Selectable::screenRect() const { return RectTransform::Resolve(*gameObject()).screenRect(); }

bool Selectable::IsReachable() const {
    Vector2 centre = screenRect().center();
    Vector2 screen = Canvas::screenSize();
    // The upper bounds are exclusive: on a screen 1920 wide, a centre at x = 1920 is already
    // outside.
    if (centre.x < 0 || centre.y < 0 || centre.x >= screen.x || centre.y >= screen.y) return false;
    GameObject* hit = EventSystem::current()->Raycast(centre);
    // Hitting nothing counts as reachable, so a control that takes no raycasts is not ruled out. A
    // hit on a child, such as a label, counts as the control itself.
    return !hit || hit == gameObject() || hit->transform()->IsChildOf(transform());
}

Selectable* Selectable::FindSelectable(const Vector2& direction) const {
    Vector2 dir = direction.normalized();
    Rect own = screenRect();
    // Measure from the edge facing the direction, so a wide neighbour
    // beside a narrow one is not skipped over.
    float reach = Mathf::Max(Mathf::Abs(dir.x), Mathf::Abs(dir.y));
    Vector2 edge = own.center();
    // Dividing by the larger component stretches the direction to the rectangle's border: pointing
    // right from a control 200 wide moves the start 100 from the centre, and a 45 degree diagonal
    // reaches the corner. A zero direction stays at the centre and later matches nothing.
    if (reach > 0) edge += Vector2(own.width * 0.5f * dir.x / reach, own.height * 0.5f * dir.y / reach);

    Selectable* best = nullptr;
    float bestScore = 0;
    for (Selectable* candidate : Live()) {
        if (candidate == this || !Usable(candidate)) continue;
        Vector2 toCandidate = candidate->screenRect().center() - edge;
        float along = Vector2::Dot(dir, toCandidate);
        // Drops what lies behind or exactly level with the edge. It also ensures a nonzero
        // distance, so the division below cannot be by zero.
        if (along <= 0) continue;
        // Favours what lies straight ahead and near over what is far or off to the side.
        float score = along / toCandidate.sqrMagnitude();
        // A centre 100 straight ahead scores 100 / 10000 = 0.01; one 100 ahead and 100 aside
        // scores 100 / 20000 = 0.005. The raycast runs only for a candidate that would take the
        // lead, and on a tie the one enabled earlier stays.
        if (score > bestScore && candidate->IsReachable()) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

Selectable* Selectable::FindFirst() {
    Selectable* best = nullptr;
    Rect bestRect;
    for (Selectable* candidate : Live()) {
        if (!Usable(candidate) || !candidate->IsReachable()) continue;
        Rect r = candidate->screenRect();
        // Tops within half a pixel count as one row, so tiny layout differences do not decide the
        // order. With tops at 500 and 500.3, the one further left wins.
        bool higher = !best || r.yMax() > bestRect.yMax() + 0.5f;
        bool level = best && Mathf::Abs(r.yMax() - bestRect.yMax()) <= 0.5f;
        if (higher || (level && r.xMin() < bestRect.xMin())) {
            best = candidate;
            bestRect = r;
        }
    }
    return best;
}
