#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/input/Gamepad.h"
#include "platform/input/KeyCode.h"
#include "platform/input/Touch.h"

// What the input devices hold this frame: keys (the mouse and pad buttons
// among them), the mouse, fingers, pads and the tilt sensor. The SDL
// backend and recorded scripts write it; Input reads it. A key held by two
// devices at once (a key and the same key from a script, two pads) stays
// down until both let go.
class InputState {
public:
    static InputState& Get();

    // Starts frame `frame`: presses and releases from now on belong to it;
    // ended touches leave, the others stand still until they move.
    void BeginFrame(int frame, float deltaTime);
    int frame() const { return frame_; }
    void Clear();

    void Press(KeyCode key);
    void Release(KeyCode key);
    // Lets go of every key at once (the window lost focus).
    void ReleaseAll();
    // Inline, as the pad buttons below: every axis asks after several of them every frame.
    bool Held(KeyCode key) const { return Known(key) && keys_[static_cast<size_t>(key)].held > 0; }
    bool PressedThisFrame(KeyCode key) const {
        return Known(key) && keys_[static_cast<size_t>(key)].downFrame == frame_;
    }
    bool ReleasedThisFrame(KeyCode key) const {
        return Known(key) && keys_[static_cast<size_t>(key)].upFrame == frame_;
    }
    bool anyHeld() const { return heldCount_ > 0; }
    bool anyPressedThisFrame() const { return anyDownFrame_ == frame_; }

    // Screen pixels from the bottom-left corner; motion with y up.
    void MoveMouse(Vector2 position);
    void AddMouseMotion(Vector2 delta) { mouseDelta_ += delta; }
    void AddWheel(Vector2 delta) { wheel_ += delta; }
    // Button 0 is the left one; with `asTouch` it also puts a finger down.
    void MouseButton(int button, bool down, bool asTouch);
    Vector2 mousePosition() const { return mousePosition_; }
    Vector2 mouseDelta() const { return mouseDelta_; }
    Vector2 wheel() const { return wheel_; }

    // `device` names a finger uniquely across devices; touches get the
    // lowest free finger id when they begin.
    void TouchDown(uint64_t device, Vector2 position);
    void TouchMove(uint64_t device, Vector2 position);
    void TouchUp(uint64_t device, Vector2 position, bool canceled);
    std::vector<Touch> touches() const;

    void PadConnected(int pad);
    void PadDisconnected(int pad);
    void PadAxis(int pad, GamepadAxis axis, float value);
    void PadButton(int pad, GamepadButton button, bool down);
    // Of all pads, the value furthest from 0.
    float PadAxisValue(GamepadAxis axis) const;
    bool PadButtonHeld(GamepadButton button) const { return padButtons_[static_cast<size_t>(button)].held > 0; }
    bool PadButtonPressedThisFrame(GamepadButton button) const {
        return padButtons_[static_cast<size_t>(button)].downFrame == frame_;
    }
    bool PadButtonReleasedThisFrame(GamepadButton button) const {
        return padButtons_[static_cast<size_t>(button)].upFrame == frame_;
    }
    int padCount() const { return static_cast<int>(pads_.size()); }

    // In g, device axes: x right, y up, z out of the screen.
    std::optional<Vector3> sensorAcceleration;
    std::optional<Vector3> scriptAcceleration;

    static constexpr uint64_t kMouseTouch = ~uint64_t{0};

private:
    static bool Known(KeyCode key) { return static_cast<int>(key) > 0 && static_cast<int>(key) < kKeyCodeLimit; }
    struct KeyState {
        int held = 0;
        int downFrame = -1;
        int upFrame = -1;
    };
    struct Pad {
        int id = 0;
        std::array<float, Gamepad::kAxisCount> axes{};
        std::array<bool, Gamepad::kButtonCount> buttons{};
    };
    struct Finger {
        uint64_t device = 0;
        Touch touch;
        bool endPending = false;  // lifted in the frame it began: ends next frame
        bool cancelPending = false;
    };
    Pad* FindPad(int pad);
    Finger* FindFinger(uint64_t device);
    int FreeFingerId() const;
    void EndFinger(Finger& finger, bool canceled);

    int frame_ = 0;
    float deltaTime_ = 0;
    std::array<KeyState, kKeyCodeLimit> keys_{};
    int heldCount_ = 0;
    int anyDownFrame_ = -1;
    std::array<KeyState, Gamepad::kButtonCount> padButtons_{};
    Vector2 mousePosition_;
    Vector2 mouseDelta_;
    Vector2 wheel_;
    std::vector<Finger> fingers_;
    std::vector<Pad> pads_;
};
