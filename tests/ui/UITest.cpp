/*
 * Builds small UI trees for tests and drives them with pointer events. Set-up runs the engine's
 * own first, then registers the two probe types and fixes the screen size. The element helpers
 * stack: a button is made from an image and an image from a rect. A click takes an object's
 * resolved centre on screen and hands it to the current event system.
 */
#include "UITest.h"

#include "CallProbe.h"
#include "PointerProbe.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

void UITest::SetUp() {
    EngineTest::SetUp();
    RegisterType<CallProbe>();
    RegisterType<PointerProbe>();
    Canvas::SetScreenSize({1920, 1080});
}

GameObject* UITest::MakeCanvas(const char* name, int sortingOrder) {
    GameObject* object = GameObject::Create(name);
    object->AddComponent<RectTransform>();
    object->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    return object;
}

GameObject* UITest::MakeRect(const char* name, GameObject* parent, Vector2 anchoredPosition, Vector2 size,
                             Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot) {
    GameObject* object = GameObject::Create(name);
    if (parent) object->transform()->SetParent(parent->transform(), false);
    auto* rect = object->AddComponent<RectTransform>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->pivot = pivot;
    rect->anchoredPosition = anchoredPosition;
    rect->sizeDelta = size;
    return object;
}

Image* UITest::MakeImage(const char* name, GameObject* parent, Vector2 corner, Vector2 size) {
    // Anchors and pivot all sit at the bottom-left, so the corner is the anchored position itself:
    // corner {100, 50} with size {200, 80} reaches to {300, 130}.
    return MakeRect(name, parent, corner, size, {0, 0}, {0, 0}, {0, 0})->AddComponent<Image>();
}

Button* UITest::MakeButton(const char* name, GameObject* parent, Vector2 corner, Vector2 size) {
    return MakeImage(name, parent, corner, size)->gameObject()->AddComponent<Button>();
}

// A current event system must exist before this is called, because the pointer is dereferenced at
// once.
EventSystem& UITest::events() { return *EventSystem::current(); }

Vector2 UITest::CenterOf(const GameObject* object) const {
    return RectTransform::Resolve(*object).screenRect().center();
}

void UITest::Click(Vector2 at) {
    events().Pointer(at, true);
    events().Pointer(at, false);
}

void UITest::Click(const GameObject* object) { Click(CenterOf(object)); }

std::vector<UIDrawList> UITest::Frame() const { return CanvasRenderer::BuildFrame(); }
