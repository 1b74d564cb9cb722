#pragma once

#include "platform/core/Vector2.h"

class GameObject;

// One pointer (the mouse or a finger) as the UI handlers see it. The
// objects named here are valid only while the event is being handled.
struct PointerEventData {
    static constexpr int kMouse = -1;    // touches use their finger numbers, 0 up
    static constexpr int kNone = -1000;  // no pointer at all

    int pointerId = kMouse;
    Vector2 position;                    // window pixels, bottom-left origin
    Vector2 delta;                       // movement since the pointer's last update
    Vector2 pressPosition;               // where it went down
    GameObject* pointerEnter = nullptr;  // the object under it
    GameObject* pointerPress = nullptr;  // the object that took the press
    GameObject* pointerDrag = nullptr;   // the object being dragged
    bool dragging = false;
    int clickCount = 0;
};
