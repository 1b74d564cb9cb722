/*
 * Turns pointer samples and navigation commands into handler calls on UI objects. Pointer finds
 * the topmost hit, updates the hover, then compares the new button state with the stored one to
 * choose between press, drag and release. An event goes to the nearest object, from the hit or the
 * selection upwards, that has a live handler for it, and to all such handlers there; hover events
 * instead go to the whole parent chain. Each pointer id has its own state, while the selection is
 * shared. Prepare copies that state into the event data before handlers see it.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/ICancelHandler.h"
#include "platform/ui/IDeselectHandler.h"
#include "platform/ui/IDragHandler.h"
#include "platform/ui/IPointerClickHandler.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerEnterHandler.h"
#include "platform/ui/IPointerExitHandler.h"
#include "platform/ui/IPointerUpHandler.h"
#include "platform/ui/ISelectHandler.h"
#include "platform/ui/ISubmitHandler.h"
#include "platform/ui/Selectable.h"

namespace {

// The live handlers of one kind on one object, in component order.
template <class Handler>
std::vector<Handler*> HandlersOn(const GameObject* object) {
    // Gathered before any handler is called, so a handler that adds components does not disturb
    // this loop. A null object gives an empty list, which lets callers of Execute pass null.
    std::vector<Handler*> found;
    if (!object || object->isDestroying()) return found;
    for (const auto& component : object->components()) {
        auto* behaviour = dynamic_cast<Behaviour*>(component.get());
        if (!behaviour || !behaviour->isActiveAndEnabled()) continue;
        if (auto* handler = dynamic_cast<Handler*>(component.get())) found.push_back(handler);
    }
    return found;
}

// The nearest object from `start` up that handles the event.
template <class Handler>
GameObject* HandlerObject(GameObject* start) {
    // An object whose handlers are all disabled is passed over, and the event goes to a parent
    // instead.
    for (GameObject* object = start; object; object = object->parentObject())
        if (!HandlersOn<Handler>(object).empty()) return object;
    return nullptr;
}

template <class Handler, class Call>
void Execute(const GameObject* object, Call call) {
    for (Handler* handler : HandlersOn<Handler>(object)) call(*handler);
}

// The object itself comes first and its topmost parent last; hovered keeps this order, so its
// front is the innermost object.
std::vector<GameObject*> Chain(GameObject* object) {
    std::vector<GameObject*> chain;
    for (; object; object = object->parentObject()) chain.push_back(object);
    return chain;
}

bool Holds(const std::vector<GameObject*>& chain, const GameObject* object) {
    return std::find(chain.begin(), chain.end(), object) != chain.end();
}

}  // namespace

EventSystem* EventSystem::current() {
    static EventSystem instance;
    return &instance;
}

// Drops all state silently: no exit, up or deselect calls go out. The drag threshold stays as it
// is.
void EventSystem::Reset() {
    pointers_.clear();
    selected_ = nullptr;
    firstSelectedGameObject = nullptr;
    sendNavigationEvents = true;
    selecting_ = false;
}

// Walks canvases and graphics in reverse drawing order, so the first hit is the one drawn on top.
// It collects the hierarchy afresh on each call. An object with two graphics under the point is
// listed twice.
std::vector<GameObject*> EventSystem::RaycastAll(const Vector2& position) const {
    std::vector<GameObject*> hits;
    std::vector<CanvasRenderer::Batch> batches = CanvasRenderer::Collect();
    for (auto batch = batches.rbegin(); batch != batches.rend(); ++batch)
        for (auto entry = batch->graphics.rbegin(); entry != batch->graphics.rend(); ++entry) {
            if (!entry->graphic->raycastTarget || !entry->blocksRaycasts) continue;
            const Graphic::DrawArgs& args = entry->args;
            // The lower clip edge is inside and the upper one outside: a clip from 0 to 100
            // accepts 0 but not 100.
            bool clipped = position.x < args.clipMin.x || position.y < args.clipMin.y || position.x >= args.clipMax.x ||
                           position.y >= args.clipMax.y;
            if (!clipped && args.rect.Contains(position)) hits.push_back(entry->graphic->gameObject());
        }
    return hits;
}

GameObject* EventSystem::Raycast(const Vector2& position) const {
    std::vector<GameObject*> hits = RaycastAll(position);
    return hits.empty() ? nullptr : hits.front();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto it = pointers_.find(pointerId);
    // The last test covers a hovered object that has gone away since the pointer last moved.
    return it != pointers_.end() && !it->second.hovered.empty() && it->second.hovered.front();
}

bool EventSystem::IsPointerDown(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.pressed;
}

// Has to run again whenever hover, press or drag changes, or handlers would see the former
// targets. The returned data belongs to the pointer and carries over from one event to the next.
PointerEventData& EventSystem::Prepare(PointerState& pointer) {
    pointer.data.pointerEnter = pointer.hovered.empty() ? nullptr : pointer.hovered.front().get();
    pointer.data.pointerPress = pointer.press.get();
    pointer.data.pointerDrag = pointer.drag.get();
    return pointer.data;
}

// Expects one call per sample. A press, a move while held and a release are told apart only by
// comparing down with the stored pressed flag.
void EventSystem::Pointer(const Vector2& position, bool down, int pointerId) {
    auto [it, fresh] = pointers_.try_emplace(pointerId);
    PointerState& pointer = it->second;
    pointer.data.pointerId = pointerId;
    // Taken before the position is overwritten: from (10, 10) to (13, 14) is (3, 4). A new pointer
    // has no earlier position, so its delta is zero.
    pointer.data.delta = fresh ? Vector2::zero : position - pointer.data.position;
    pointer.data.position = position;

    GameObject* hit = Raycast(position);
    // A finger only hovers while it touches.
    bool hovers = pointerId == PointerEventData::kMouse || down || pointer.pressed;
    // Runs before the press, so an object gets its enter before its down.
    UpdateHover(pointer, hovers ? hit : nullptr);

    if (down && !pointer.pressed) {
        Press(pointer, hit);
    } else if (pointer.pressed) {
        // A release that also moved drags to the final position first, and only then lets go.
        if (pointer.data.delta != Vector2::zero) Drag(pointer);
        if (!down) Release(pointer, hit);
    }
}

void EventSystem::EndPointer(int pointerId) {
    auto it = pointers_.find(pointerId);
    if (it == pointers_.end()) return;
    // Released over nothing, so up and end-drag calls still go out but no click does.
    if (it->second.pressed) Release(it->second, nullptr);
    UpdateHover(it->second, nullptr);
    pointers_.erase(pointerId);
}

// Sends events only for the difference between the two chains. Moving from one button to its
// sibling in a panel exits the first and enters the second, and the panel hears nothing. All exits
// come before the enters.
void EventSystem::UpdateHover(PointerState& pointer, GameObject* hit) {
    std::vector<GameObject*> now = Chain(hit);
    std::vector<GameObject*> before;
    for (const Ref<GameObject>& object : pointer.hovered)
        if (object) before.push_back(object.get());
    if (now == before) return;

    // The new chain is stored before any handler runs, so a handler that asks about the hover gets
    // the new answer.
    pointer.hovered.clear();
    for (GameObject* object : now) pointer.hovered.push_back(object);
    PointerEventData& data = Prepare(pointer);
    for (GameObject* object : before)
        if (!Holds(now, object)) Execute<IPointerExitHandler>(object, [&](auto& h) { h.OnPointerExit(data); });
    for (GameObject* object : now)
        if (!Holds(before, object)) Execute<IPointerEnterHandler>(object, [&](auto& h) { h.OnPointerEnter(data); });
}

void EventSystem::Press(PointerState& pointer, GameObject* hit) {
    pointer.pressed = true;
    pointer.eligibleForClick = true;
    pointer.data.pressPosition = pointer.data.position;
    pointer.data.dragging = false;
    pointer.data.delta = Vector2::zero;

    // Pressing anything but the selected object takes the selection away
    // from it; a selectable that is pressed then selects itself.
    if (HandlerObject<ISelectHandler>(hit) != selected_.get()) SetSelectedGameObject(nullptr);

    GameObject* down = HandlerObject<IPointerDownHandler>(hit);
    GameObject* click = HandlerObject<IPointerClickHandler>(hit);
    // Without a down handler the click handler's object counts as pressed, so objects that only
    // handle clicks still work.
    pointer.press = down ? down : click;
    // Looked up separately from the press, so dragging can belong to a parent of the pressed
    // button.
    pointer.drag = HandlerObject<IDragHandler>(hit);
    PointerEventData& data = Prepare(pointer);
    Execute<IPointerDownHandler>(down, [&](auto& h) { h.OnPointerDown(data); });
}

void EventSystem::Drag(PointerState& pointer) {
    GameObject* target = pointer.drag.get();
    if (!target) return;
    PointerEventData& data = Prepare(pointer);
    if (!data.dragging) {
        bool threshold = false;
        // One handler asking for the threshold is enough to apply it to the object.
        for (IDragHandler* handler : HandlersOn<IDragHandler>(target)) threshold |= handler->useDragThreshold();
        // Measured from where the press began, not from the last sample. With a threshold of 10,
        // an offset of (6, 8) starts the drag and (6, 7) does not.
        if (threshold && (data.position - data.pressPosition).magnitude() < dragThreshold) return;
        data.dragging = true;
        Execute<IDragHandler>(target, [&](auto& h) { h.OnBeginDrag(data); });
    }
    // Dragging something other than what was pressed cancels the press.
    if (pointer.press && pointer.press.get() != target) {
        // The pressed object gets its up here; clearing the press keeps Release from sending a
        // second one and rules out the click.
        Execute<IPointerUpHandler>(pointer.press.get(), [&](auto& h) { h.OnPointerUp(data); });
        pointer.press = nullptr;
        pointer.eligibleForClick = false;
        Prepare(pointer);
    }
    // Also reached by the move that starts the drag, right after the begin call.
    Execute<IDragHandler>(target, [&](auto& h) { h.OnDrag(data); });
}

// Calls go out in the order up, click, end drag. The state is cleared only afterwards, so these
// handlers can still read what was pressed and dragged.
void EventSystem::Release(PointerState& pointer, GameObject* hit) {
    PointerEventData& data = Prepare(pointer);
    GameObject* pressed = pointer.press.get();
    Execute<IPointerUpHandler>(pressed, [&](auto& h) { h.OnPointerUp(data); });
    // A click needs the pointer to come up over the same click object that took the press. If a
    // child's down handler took it, a clickable parent gets no click.
    if (pressed && pointer.eligibleForClick && HandlerObject<IPointerClickHandler>(hit) == pressed) {
        // Raised before the handlers run, so the count they read includes this click.
        ++data.clickCount;
        Execute<IPointerClickHandler>(pressed, [&](auto& h) { h.OnPointerClick(data); });
    }
    if (data.dragging)
        if (GameObject* dragged = pointer.drag.get())
            Execute<IDragHandler>(dragged, [&](auto& h) { h.OnEndDrag(data); });
    pointer.pressed = false;
    pointer.eligibleForClick = false;
    pointer.press = nullptr;
    pointer.drag = nullptr;
    data.dragging = false;
    Prepare(pointer);
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
    // Refuses changes made from inside the select and deselect handlers below, which would
    // otherwise nest and send their events out of order.
    if (selecting_) {
        Log::Warning("SetSelectedGameObject called while the selection is already changing; ignored");
        return;
    }
    if (object == selected_.get()) return;
    selecting_ = true;
    GameObject* previous = selected_.get();
    // Set before the calls, so a deselect handler that asks already sees the new selection.
    selected_ = object;
    Execute<IDeselectHandler>(previous, [](auto& h) { h.OnDeselect(); });
    Execute<ISelectHandler>(object, [](auto& h) { h.OnSelect(); });
    selecting_ = false;
}

void EventSystem::Navigate(MoveDirection direction) {
    if (!sendNavigationEvents || direction == MoveDirection::None) return;
    GameObject* selected = selected_.get();
    const Selectable* current = selected ? selected->GetComponent<Selectable>() : nullptr;
    // A selection that is disabled or locked counts as none, so navigation can recover from it.
    if (!current || !current->isActiveAndEnabled() || !current->IsInteractable()) {
        // Nothing to move from: the first press only picks a starting point.
        GameObject* first = firstSelectedGameObject.get();
        const Selectable* preferred = first ? first->GetComponent<Selectable>() : nullptr;
        if (preferred && preferred->isActiveAndEnabled() && preferred->IsInteractable()) {
            SetSelectedGameObject(first);
        } else if (Selectable* start = Selectable::FindFirst()) {
            SetSelectedGameObject(start->gameObject());
        }
        return;
    }
    if (GameObject* target = HandlerObject<IMoveHandler>(selected))
        Execute<IMoveHandler>(target, [direction](auto& h) { h.OnMove(direction); });
}

// Only the nearest object with a submit handler hears it; with nothing selected, nothing happens.
void EventSystem::Submit() {
    if (!sendNavigationEvents) return;
    if (GameObject* target = HandlerObject<ISubmitHandler>(selected_.get()))
        Execute<ISubmitHandler>(target, [](auto& h) { h.OnSubmit(); });
}

// Climbs from the selection, which is how a cancel on a drop-down's item reaches the DropdownList
// on the list's root.
void EventSystem::Cancel() {
    if (!sendNavigationEvents) return;
    if (GameObject* target = HandlerObject<ICancelHandler>(selected_.get()))
        Execute<ICancelHandler>(target, [](auto& h) { h.OnCancel(); });
}
