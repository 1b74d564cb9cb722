/*
 * Collects device reports into per-frame input state. BeginFrame comes first in a frame: it sets
 * the frame number that later presses and releases are stamped with, clears the motion sums and
 * moves the touches on a phase. Mouse and pad buttons also pass through Press and Release, so they
 * share the hold counts of the keys. With the mouse acting as a finger, its movement and left
 * button feed the touch functions too.
 */
#include "platform/input/InputState.h"

#include <algorithm>
#include <cmath>

namespace {

int Index(KeyCode key) { return static_cast<int>(key); }
bool Valid(KeyCode key) { return Index(key) > 0 && Index(key) < kKeyCodeLimit; }

}  // namespace

InputState& InputState::Get() {
    static InputState state;
    return state;
}

// Connected pads, fingers and the frame number go as well, so pads must be reported again through
// PadConnected.
void InputState::Clear() { *this = InputState{}; }

void InputState::BeginFrame(int frame, float deltaTime) {
    frame_ = frame;
    deltaTime_ = deltaTime;
    mouseDelta_ = Vector2::zero;
    wheel_ = Vector2::zero;
    std::erase_if(fingers_, [](const Finger& finger) {
        return finger.touch.phase == TouchPhase::Ended || finger.touch.phase == TouchPhase::Canceled;
    });
    for (Finger& finger : fingers_) {
        finger.touch.deltaPosition = Vector2::zero;
        finger.touch.deltaTime = deltaTime;
        // A tap that began and ended in frame 10 shows Began in 10 and Ended in 11, and is erased
        // at the start of 12.
        if (finger.endPending) {
            finger.touch.phase = finger.cancelPending ? TouchPhase::Canceled : TouchPhase::Ended;
            finger.endPending = false;
        } else {
            finger.touch.phase = TouchPhase::Stationary;
        }
    }
}

void InputState::Press(KeyCode key) {
    if (!Valid(key)) return;
    KeyState& state = keys_[static_cast<size_t>(Index(key))];
    // Counts holders, not presses: with two devices on one key it goes 1, 2, and back 1, 0. Only
    // the steps from and to 0 stamp a frame and change heldCount_, which counts distinct keys.
    if (state.held++ == 0) {
        state.downFrame = frame_;
        anyDownFrame_ = frame_;
        ++heldCount_;
    }
}

void InputState::Release(KeyCode key) {
    if (!Valid(key)) return;
    KeyState& state = keys_[static_cast<size_t>(Index(key))];
    // A release can arrive after ReleaseAll has already zeroed the count; it must not go negative,
    // or the next press would not register.
    if (state.held == 0) return;
    if (--state.held == 0) {
        state.upFrame = frame_;
        --heldCount_;
    }
}

void InputState::ReleaseAll() {
    for (KeyState& state : keys_) {
        if (state.held > 0) state.upFrame = frame_;
        state.held = 0;
    }
    for (KeyState& state : padButtons_) {
        if (state.held > 0) state.upFrame = frame_;
        state.held = 0;
    }
    // With the pads' own flags cleared, a later button-up from a pad is ignored in PadButton and
    // cannot take away a hold counted since.
    for (Pad& pad : pads_) pad.buttons.fill(false);
    heldCount_ = 0;
}

void InputState::MoveMouse(Vector2 position) {
    mousePosition_ = position;
    TouchMove(kMouseTouch, position);
}

void InputState::MouseButton(int button, bool down, bool asTouch) {
    if (button < 0 || button > 6) return;
    if (down) {
        Press(MouseButtonKey(button));
        if (button == 0 && asTouch) TouchDown(kMouseTouch, mousePosition_);
    } else {
        Release(MouseButtonKey(button));
        // Not tied to `asTouch`, so a finger put down by the mouse is lifted even if that setting
        // changed meanwhile. Without such a finger TouchUp does nothing.
        if (button == 0) TouchUp(kMouseTouch, mousePosition_, false);
    }
}

// Ended fingers stay listed until the next BeginFrame but are skipped here, so a device can start
// a new touch in the same frame.
InputState::Finger* InputState::FindFinger(uint64_t device) {
    for (Finger& finger : fingers_)
        if (finger.device == device && finger.touch.phase != TouchPhase::Ended &&
            finger.touch.phase != TouchPhase::Canceled)
            return &finger;
    return nullptr;
}

// With ids 0 and 2 in the list this gives 1. An ended finger keeps its id until it is erased.
int InputState::FreeFingerId() const {
    for (int id = 0;; ++id) {
        bool used = std::any_of(fingers_.begin(), fingers_.end(),
                                [id](const Finger& finger) { return finger.touch.fingerId == id; });
        if (!used) return id;
    }
}

void InputState::TouchDown(uint64_t device, Vector2 position) {
    if (FindFinger(device)) {
        TouchMove(device, position);
        return;
    }
    Finger finger;
    finger.device = device;
    finger.touch.fingerId = FreeFingerId();
    finger.touch.position = position;
    finger.touch.deltaTime = deltaTime_;
    finger.touch.phase = TouchPhase::Began;
    fingers_.push_back(finger);
}

void InputState::TouchMove(uint64_t device, Vector2 position) {
    Finger* finger = FindFinger(device);
    if (!finger) return;
    // Deltas add up over a frame: moves from 100 to 110 and then 115 give 15. A finger that began
    // this frame stays Began.
    finger->touch.deltaPosition += position - finger->touch.position;
    finger->touch.position = position;
    if (finger->touch.phase == TouchPhase::Stationary) finger->touch.phase = TouchPhase::Moved;
}

void InputState::EndFinger(Finger& finger, bool canceled) {
    // A finger that came and went within one frame is still seen beginning.
    if (finger.touch.phase == TouchPhase::Began) {
        finger.endPending = true;
        finger.cancelPending = canceled;
    } else {
        finger.touch.phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    }
}

void InputState::TouchUp(uint64_t device, Vector2 position, bool canceled) {
    Finger* finger = FindFinger(device);
    if (!finger || finger->endPending) return;
    // Must come before EndFinger, since FindFinger no longer finds an ended finger and the last
    // movement would be lost.
    TouchMove(device, position);
    EndFinger(*finger, canceled);
}

std::vector<Touch> InputState::touches() const {
    std::vector<Touch> list;
    list.reserve(fingers_.size());
    for (const Finger& finger : fingers_) list.push_back(finger.touch);
    return list;
}

InputState::Pad* InputState::FindPad(int pad) {
    for (Pad& entry : pads_)
        if (entry.id == pad) return &entry;
    return nullptr;
}

void InputState::PadConnected(int pad) {
    if (!FindPad(pad)) pads_.push_back(Pad{pad, {}, {}});
}

void InputState::PadDisconnected(int pad) {
    Pad* entry = FindPad(pad);
    if (!entry) return;
    // The buttons are let go while the pad is still listed, because PadButton looks it up;
    // otherwise their holds would stay counted.
    for (int b = 0; b < Gamepad::kButtonCount; ++b)
        if (entry->buttons[static_cast<size_t>(b)]) PadButton(pad, static_cast<GamepadButton>(b), false);
    std::erase_if(pads_, [pad](const Pad& p) { return p.id == pad; });
}

void InputState::PadAxis(int pad, GamepadAxis axis, float value) {
    if (Pad* entry = FindPad(pad)) entry->axes[static_cast<size_t>(axis)] = value;
}

void InputState::PadButton(int pad, GamepadButton button, bool down) {
    Pad* entry = FindPad(pad);
    if (!entry) return;
    bool& held = entry->buttons[static_cast<size_t>(button)];
    // Repeated reports of the same state are dropped, so one pad adds at most one hold per button.
    if (held == down) return;
    held = down;
    KeyState& state = padButtons_[static_cast<size_t>(button)];
    if (down) {
        if (state.held++ == 0) state.downFrame = frame_;
        Press(Gamepad::KeyFor(button));
    } else {
        if (state.held > 0 && --state.held == 0) state.upFrame = frame_;
        Release(Gamepad::KeyFor(button));
    }
}

float InputState::PadAxisValue(GamepadAxis axis) const {
    float value = 0;
    for (const Pad& pad : pads_) {
        float v = pad.axes[static_cast<size_t>(axis)];
        // Pads at 0.3 and -0.8 give -0.8, sign kept; on a tie the earlier pad wins.
        if (std::fabs(v) > std::fabs(value)) value = v;
    }
    return value;
}
