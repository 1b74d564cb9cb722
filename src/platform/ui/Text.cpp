/*
 * Turns a string and its style into one draw-list entry, converting canvas units to pixels on the
 * way. Populate and shownFontSize share the FitSize search, so the size reported follows the same
 * rule as the size drawn. The preferred sizes ignore best fit and measure at fontSize.
 */
#include "platform/ui/Text.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Font.h"
#include "platform/ui/RectTransform.h"

PITLANE_DEFINE_TYPE(Text)

namespace {
// Pixels of rim for each pixel of outline width.
constexpr float kOutlineReach = 1.0f;
}  // namespace

void Text::Reflect(TypeBuilder<Text>& type) {
    type.Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("fontStyle", &Text::fontStyle)
        .Field("alignment", &Text::alignment)
        .Field("resizeTextForBestFit", &Text::resizeTextForBestFit)
        .Field("resizeTextMinSize", &Text::resizeTextMinSize)
        .Field("resizeTextMaxSize", &Text::resizeTextMaxSize)
        .Field("outlineWidth", &Text::outlineWidth)
        .Field("outlineColor", &Text::outlineColor)
        .Field("shadowOffset", &Text::shadowOffset)
        .Field("shadowColor", &Text::shadowColor);
}

Vector2 Text::Measure(std::string_view text, float size, bool bold) {
    // Empty text takes no room at all, not even the height of a line.
    if (text.empty()) return Vector2::zero;
    return Font::Measure(text, size, bold);
}

// Either the style or the font name can make text bold; italic alone does not.
bool Text::bold() const {
    return fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic || font == "DejaVuSans-Bold";
}

// Measured in pixels: glyphs are rasterised at whole pixel sizes, so their
// widths do not scale exactly with the canvas.
float Text::FitSize(const Vector2& roomPixels, float pixelsPerUnit) const {
    float low = Mathf::Min(resizeTextMinSize, resizeTextMaxSize);
    float high = Mathf::Max(resizeTextMinSize, resizeTextMaxSize);
    // Steps down from the largest size, so the first fit is the largest one. Limits of 10 and 40
    // try 40, 39 and on to 11; the lower limit is returned unmeasured, so text may still overflow
    // at that size.
    for (float size = Mathf::Floor(high); size > low; size -= 1) {
        Vector2 need = Measure(text, size * pixelsPerUnit, bold());
        if (need.x <= roomPixels.x && need.y <= roomPixels.y) return size;
    }
    return low;
}

float Text::shownFontSize() const {
    if (!resizeTextForBestFit) return fontSize;
    RectTransform::Layout layout = RectTransform::Resolve(*gameObject());
    // The room is in pixels but the answer is in canvas units; the vertical scale links the two.
    return FitSize(layout.screenRect().size(), layout.scale.y);
}

float Text::preferredWidth() const { return Measure(text, fontSize, bold()).x; }

float Text::preferredHeight() const { return Measure(text, fontSize, bold()).y; }

void Text::Populate(const DrawArgs& args, UIDrawList& list) const {
    if (text.empty()) return;
    UIText run;
    run.color = DrawColor(args.alpha);
    // Leaves before the best-fit search, which may measure the text many times.
    if (run.color.a <= 0) return;
    run.text = text;
    run.min = args.rect.position();
    run.max = Vector2(args.rect.xMax(), args.rect.yMax());
    float units = resizeTextForBestFit ? FitSize(args.rect.size(), args.pixelsPerUnit) : fontSize;
    // Both branches above give canvas units: 14 at 1.5 pixels per unit is drawn at 21.
    run.fontSize = units * args.pixelsPerUnit;
    run.bold = bold();
    int anchor = static_cast<int>(alignment);
    // Relies on the enum running in rows of three from the upper left, so its order must not
    // change. MiddleRight is 5, giving x = 5 % 3 - 1 = 1 and y = 1 - 5 / 3 = 0; LowerLeft is 6,
    // giving -1 and -1.
    run.alignX = anchor % 3 - 1;
    run.alignY = 1 - anchor / 3;
    run.clipMin = args.clipMin;
    run.clipMax = args.clipMax;
    // The rim and shadow fade with the text itself.
    auto faded = [&](const Color& colour) { return Color(colour.r, colour.g, colour.b, colour.a * run.color.a); };
    if (shadowOffset.x != 0 || shadowOffset.y != 0) {
        // A positive y in the field means down, while the screen's y grows upwards, hence the
        // sign. An offset of (1, 2) at 2 pixels per unit becomes (2, -4), and a shadow alpha of
        // 0.6 under text at 0.5 becomes 0.3.
        run.shadowOffset = Vector2(shadowOffset.x, -shadowOffset.y) * args.pixelsPerUnit;
        run.shadowColor = faded(shadowColor);
    }
    // A zero or negative width leaves the outline fields of the run as they were constructed.
    if (outlineWidth > 0) {
        run.outlineWidth = outlineWidth * args.pixelsPerUnit * kOutlineReach;
        run.outlineColor = faded(outlineColor);
    }
    list.Add(run);
}
