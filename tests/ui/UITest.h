#pragma once

#include <vector>

#include "platform/core/Vector2.h"
#include "platform/ui/UIDrawList.h"
#include "support/EngineTest.h"

class Button;
class EventSystem;
class GameObject;
class Image;

// A headless engine with a 1920x1080 screen, so that canvas units are
// pixels unless a test changes the size, and helpers to build small UIs.
class UITest : public EngineTest {
protected:
    void SetUp() override;

    GameObject* MakeCanvas(const char* name = "Canvas", int sortingOrder = 0);
    // A RectTransform under `parent` with the given placement.
    GameObject* MakeRect(const char* name, GameObject* parent, Vector2 anchoredPosition, Vector2 size,
                         Vector2 anchorMin = {0.5f, 0.5f}, Vector2 anchorMax = {0.5f, 0.5f},
                         Vector2 pivot = {0.5f, 0.5f});
    // Placed by its bottom-left corner in canvas units.
    Image* MakeImage(const char* name, GameObject* parent, Vector2 corner, Vector2 size);
    Button* MakeButton(const char* name, GameObject* parent, Vector2 corner, Vector2 size);

    EventSystem& events();
    Vector2 CenterOf(const GameObject* object) const;
    void Click(Vector2 at);
    void Click(const GameObject* object);
    std::vector<UIDrawList> Frame() const;
};
