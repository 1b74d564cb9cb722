/*
 * Works out how many window pixels one canvas unit covers, from a screen size shared by all
 * canvases. A nested canvas takes the scale of its root, found by walking up the parents.
 */
#include "platform/ui/Canvas.h"

#include <cmath>

#include "platform/reflect/TypeBuilder.h"
#include "platform/system/Screen.h"

PITLANE_DEFINE_TYPE(Canvas)

void Canvas::Reflect(TypeBuilder<Canvas>& type) {
    type.Field("sortingOrder", &Canvas::sortingOrder)
        .Field("scaleMode", &Canvas::scaleMode)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("constantScaleFactor", &Canvas::constantScaleFactor);
}

Vector2 Canvas::screenSize() {
    if (fixedScreenSize_.x > 0) return fixedScreenSize_;
    Vector2 window{static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
    // At least 1 on each side keeps the logarithms in scaleFactor finite.
    return {Mathf::Max(window.x, 1.0f), Mathf::Max(window.y, 1.0f)};
}

void Canvas::SetScreenSize(const Vector2& pixels) {
    // The minimum also keeps x above 0, which is how screenSize recognises a fixed size.
    fixedScreenSize_ = {Mathf::Max(pixels.x, 1.0f), Mathf::Max(pixels.y, 1.0f)};
}

void Canvas::UseWindowSize() { fixedScreenSize_ = Vector2::zero; }

float Canvas::scaleFactor() const {
    if (!isRootCanvas()) return rootCanvas()->scaleFactor();
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return constantScaleFactor > 0 ? constantScaleFactor : 1.0f;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    // Blending the logarithms keeps 2x wider and 2x narrower symmetric.
    float byWidth = std::log2(screenSize().x / referenceResolution.x);
    float byHeight = std::log2(screenSize().y / referenceResolution.y);
    // For a 1920 x 1080 reference and a 3840 x 1080 screen the logarithms are 1 and 0; a match of
    // 0.5 gives 2^0.5, about 1.41.
    return std::exp2(Mathf::Lerp(byWidth, byHeight, matchWidthOrHeight));
}

bool Canvas::isRootCanvas() const {
    for (const GameObject* object = gameObject()->parentObject(); object; object = object->parentObject())
        if (object->GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    // The walk goes on past the first canvas found, so the topmost one wins.
    for (const GameObject* object = gameObject()->parentObject(); object; object = object->parentObject())
        if (Canvas* canvas = object->GetComponent<Canvas>()) root = canvas;
    return root;
}
