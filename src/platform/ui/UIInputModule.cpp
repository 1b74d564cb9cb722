/*
 * Polls the input devices and turns what it finds into event system calls, pointers first and
 * navigation after. The shared Held record keeps what the previous call saw; comparing against it
 * tells a change from a steady state, times the repeats and notices fingers that are gone.
 */
#include "platform/ui/UIInputModule.h"

#include <set>

#include "platform/core/Time.h"
#include "platform/input/Gamepad.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"

namespace {

struct Held {
    // False until the first poll, which only records the mouse and sends no event.
    bool mouseKnown = false;
    Vector2 mouse;
    bool mouseButton = false;
    std::set<int> fingers;
    MoveDirection direction = MoveDirection::None;
    float nextRepeat = 0;
};

Held& State() {
    static Held held;
    return held;
}

bool KeyOrPad(KeyCode key, GamepadButton button) {
    return Input::GetKey(key) || Input::GetKey(Gamepad::KeyFor(button));
}

bool KeyOrPadDown(KeyCode key, GamepadButton button) {
    return Input::GetKeyDown(key) || Input::GetKeyDown(Gamepad::KeyFor(button));
}

MoveDirection HeldDirection() {
    // The order decides when several are held: up wins over the rest, and keys or d-pad win over
    // the axes.
    if (KeyOrPad(KeyCode::UpArrow, GamepadButton::DpadUp)) return MoveDirection::Up;
    if (KeyOrPad(KeyCode::DownArrow, GamepadButton::DpadDown)) return MoveDirection::Down;
    if (KeyOrPad(KeyCode::LeftArrow, GamepadButton::DpadLeft)) return MoveDirection::Left;
    if (KeyOrPad(KeyCode::RightArrow, GamepadButton::DpadRight)) return MoveDirection::Right;
    // The sticks, through the game's own axes when it has them.
    float x = Input::HasAxis("Horizontal") ? Input::GetAxisRaw("Horizontal") : 0;
    float y = Input::HasAxis("Vertical") ? Input::GetAxisRaw("Vertical") : 0;
    if (Mathf::Max(Mathf::Abs(x), Mathf::Abs(y)) < 0.5f) return MoveDirection::None;
    // Ties go to the vertical axis: x 0.6 with y -0.6 is Down, while x 0.4 with y 0.3 has already
    // been dropped as None.
    if (Mathf::Abs(y) >= Mathf::Abs(x)) return y > 0 ? MoveDirection::Up : MoveDirection::Down;
    return x > 0 ? MoveDirection::Right : MoveDirection::Left;
}

void FeedPointers(EventSystem& events, Held& held) {
    Vector3 at = Input::mousePosition();
    Vector2 mouse{at.x, at.y};
    bool button = Input::GetMouseButton(0);
    // Saved before the record is overwritten: on the release frame the button is already up, and
    // only this still identifies the touch that copies the mouse.
    bool buttonWasDown = held.mouseButton;
    // Only changes count, so a mouse that sits still never undoes what a
    // finger (or a test) did under it.
    if (!held.mouseKnown || mouse != held.mouse || button != held.mouseButton) {
        if (held.mouseKnown) events.Pointer(mouse, button, PointerEventData::kMouse);
        held.mouseKnown = true;
        held.mouse = mouse;
        held.mouseButton = button;
    }

    std::set<int> seen;
    for (const Touch& touch : Input::touches()) {
        // The held mouse button also shows up as a touch; the mouse already covered it.
        bool mouseCopy =
            Input::mouseActsAsTouch && (button || buttonWasDown) && (touch.position - mouse).magnitude() < 0.5f;
        if (mouseCopy) continue;
        bool down = touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled;
        // A lifting finger is first reported as up at its last position, and only then ended
        // below.
        events.Pointer(touch.position, down, touch.fingerId);
        if (down)
            seen.insert(touch.fingerId);
        else
            events.EndPointer(touch.fingerId);
    }
    // Fingers held last time also end here when they vanish without an Ended or Canceled touch.
    for (int finger : held.fingers)
        if (!seen.count(finger)) events.EndPointer(finger);
    held.fingers = std::move(seen);
}

void FeedNavigation(EventSystem& events, Held& held) {
    MoveDirection direction = HeldDirection();
    float now = Time::unscaledTime;
    if (direction != held.direction) {
        held.direction = direction;
        // With the default timings, a direction pressed at 10.0 s navigates at once, then from
        // 10.5 s on about every 0.1 s.
        held.nextRepeat = now + UIInputModule::repeatDelay;
        if (direction != MoveDirection::None) events.Navigate(direction);
    } else if (direction != MoveDirection::None && now >= held.nextRepeat) {
        // Counted from now rather than from the missed time, so a long frame yields one step and
        // not a burst.
        held.nextRepeat = now + UIInputModule::repeatRate;
        events.Navigate(direction);
    }
    if (KeyOrPadDown(KeyCode::Return, GamepadButton::A) || Input::GetKeyDown(KeyCode::KeypadEnter)) events.Submit();
    if (KeyOrPadDown(KeyCode::Escape, GamepadButton::B)) events.Cancel();
}

}  // namespace

void UIInputModule::Process() {
    EventSystem& events = *EventSystem::current();
    Held& held = State();
    FeedPointers(events, held);
    FeedNavigation(events, held);
}

// A direction still held after this counts as new and navigates on the next poll.
void UIInputModule::Reset() { State() = Held{}; }
