/*
 * Fades a text on the same object in and out by rewriting its alpha each frame.
 */
#include "presentation/markers/TextAlpha.h"

#include "platform/core/Mathf.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/Text.h"

PITLANE_DEFINE_TYPE(TextAlpha)

void TextAlpha::Reflect(TypeBuilder<TextAlpha>& type) { type.Field("fadeSpeed", &TextAlpha::fadeSpeed); }

void TextAlpha::Start() { text = GetComponent<Text>(); }

void TextAlpha::Update() {
    // A disabled or empty text is left alone and keeps its last alpha.
    if (!text || !text->enabled() || text->text.empty()) return;
    // PingPong runs 0 to 1 and back, so a full pulse takes 2 / fadeSpeed seconds: one second at
    // the default 2.
    text->color.a = Mathf::PingPong(Time::unscaledTime * fadeSpeed, 1);
}
