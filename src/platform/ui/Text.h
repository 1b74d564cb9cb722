#pragma once

#include <string>
#include <string_view>

#include "platform/ui/Graphic.h"
#include "platform/ui/NamedEnumCodec.h"

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

template <>
struct EnumNames<TextAnchor> {
    static constexpr std::pair<TextAnchor, const char*> names[] = {
        {TextAnchor::UpperLeft, "UpperLeft"},       {TextAnchor::UpperCenter, "UpperCenter"},
        {TextAnchor::UpperRight, "UpperRight"},     {TextAnchor::MiddleLeft, "MiddleLeft"},
        {TextAnchor::MiddleCenter, "MiddleCenter"}, {TextAnchor::MiddleRight, "MiddleRight"},
        {TextAnchor::LowerLeft, "LowerLeft"},       {TextAnchor::LowerCenter, "LowerCenter"},
        {TextAnchor::LowerRight, "LowerRight"}};
};
template <>
struct FieldCodec<TextAnchor> : NamedEnumCodec<TextAnchor> {};

template <>
struct EnumNames<FontStyle> {
    static constexpr std::pair<FontStyle, const char*> names[] = {{FontStyle::Normal, "Normal"},
                                                                  {FontStyle::Bold, "Bold"},
                                                                  {FontStyle::Italic, "Italic"},
                                                                  {FontStyle::BoldAndItalic, "BoldAndItalic"}};
};
template <>
struct FieldCodec<FontStyle> : NamedEnumCodec<FontStyle> {};

// A run of UI text laid out in its rectangle. Sizes are canvas units.
class Text : public Graphic {
    PITLANE_OBJECT(Text, Graphic)
public:
    std::string text;
    std::string font = "DejaVuSans";  // or "DejaVuSans-Bold"
    float fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    // Picks the largest size between the two limits that fits the rectangle.
    bool resizeTextForBestFit = false;
    float resizeTextMinSize = 10;
    float resizeTextMaxSize = 40;
    // A rim drawn behind the glyphs, so the text reads over any background; 0 draws none. Canvas units.
    float outlineWidth = 0;
    Color outlineColor = Color(0, 0, 0, 0.85f);
    // A copy drawn behind, offset down and to the right; zero draws none. Canvas units.
    Vector2 shadowOffset;
    Color shadowColor = Color(0, 0, 0, 0.6f);

    Text() { color = Color(50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1); }

    void Populate(const DrawArgs& args, UIDrawList& list) const override;

    bool bold() const;
    // The size it is drawn at, in canvas units (the best fit when that is on).
    float shownFontSize() const;
    // What the whole text needs at its font size, in canvas units.
    float preferredWidth() const;
    float preferredHeight() const;

    // Width and height of `text` at `size`, in the units of the size;
    // lines break at '\n'.
    static Vector2 Measure(std::string_view text, float size, bool bold);

private:
    float FitSize(const Vector2& roomPixels, float pixelsPerUnit) const;
};
