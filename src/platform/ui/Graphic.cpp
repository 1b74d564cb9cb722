/*
 * Keeps a graphic's own colour apart from a timed tint and multiplies the two with the group alpha
 * on demand. No update runs per frame: CrossFadeTint only stores endpoints and a start time, and
 * tint works out the rest whenever asked.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

PITLANE_DEFINE_TYPE(Graphic)

void Graphic::Reflect(TypeBuilder<Graphic>& type) {
    type.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

Color Graphic::DrawColor(float groupAlpha) const {
    Color drawn = color * tint();
    drawn.a *= groupAlpha;
    return drawn;
}

Color Graphic::tint() const {
    if (fadeDuration_ <= 0) return fadeTo_;
    float t = (Time::unscaledTime - fadeStart_) / fadeDuration_;
    return Color::Lerp(fadeFrom_, fadeTo_, t);
}

void Graphic::CrossFadeTint(const Color& target, float duration) {
    // Must come before the fields below change, so that a fade interrupted halfway goes on from
    // the tint it had reached.
    fadeFrom_ = tint();
    fadeTo_ = target;
    fadeStart_ = Time::unscaledTime;
    fadeDuration_ = duration;
}

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const {
    Canvas* found = nullptr;
    // Goes on to the root, so the outermost canvas wins.
    for (const GameObject* object = gameObject(); object; object = object->parentObject())
        if (Canvas* candidate = object->GetComponent<Canvas>()) found = candidate;
    return found;
}

Rect Graphic::screenRect() const { return RectTransform::Resolve(*gameObject()).screenRect(); }
