#pragma once

#include <map>
#include <vector>

#include "platform/core/Vector2.h"
#include "platform/scene/Ref.h"
#include "platform/ui/IMoveHandler.h"
#include "platform/ui/PointerEventData.h"

class GameObject;

// Turns pointers, arrows and submit/cancel into UI events. It is fed once
// per frame by the input module (mouse, touches, keys, pads), and tests
// feed it directly. Pointers hit the topmost raycast target in draw
// order; the event goes to the nearest object up the hierarchy from there
// that handles it. Keyboard and pad events go to the selected object.
class EventSystem {
public:
    static EventSystem* current();

    // The pointer's state now: where it is and whether it is held. Going
    // down presses, coming up releases (and clicks when it comes up over
    // what it pressed); moving while held drags.
    void Pointer(const Vector2& position, bool down, int pointerId = PointerEventData::kMouse);
    // A touch that has ended, or the mouse leaving the window.
    void EndPointer(int pointerId);
    void Navigate(MoveDirection direction);
    void Submit();
    void Cancel();

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* object);
    // Selected by the first arrow press when nothing (live) is selected;
    // without it the topmost, leftmost reachable selectable is.
    Ref<GameObject> firstSelectedGameObject;
    // Off: arrows, submit and cancel do nothing (a game screen that reads them itself).
    bool sendNavigationEvents = true;
    // Pixels a held pointer moves before a drag begins.
    float dragThreshold = 10;

    // The topmost raycast target under a window pixel, or none.
    GameObject* Raycast(const Vector2& position) const;
    // Every raycast target under the pixel, topmost first.
    std::vector<GameObject*> RaycastAll(const Vector2& position) const;
    bool IsPointerOverGameObject(int pointerId = PointerEventData::kMouse) const;
    bool IsPointerDown(int pointerId = PointerEventData::kMouse) const;

    // Forgets pointers and the selection (a new run of the engine).
    void Reset();

private:
    struct PointerState {
        PointerEventData data;
        bool pressed = false;
        bool eligibleForClick = false;
        Ref<GameObject> press;
        Ref<GameObject> drag;
        std::vector<Ref<GameObject>> hovered;  // the hit object and its parents
    };

    void UpdateHover(PointerState& pointer, GameObject* hit);
    void Press(PointerState& pointer, GameObject* hit);
    void Drag(PointerState& pointer);
    void Release(PointerState& pointer, GameObject* hit);
    PointerEventData& Prepare(PointerState& pointer);

    std::map<int, PointerState> pointers_;
    Ref<GameObject> selected_;
    bool selecting_ = false;
};
