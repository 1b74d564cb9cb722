#pragma once

#include <memory>
#include <string>

#include "platform/core/Color.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
// TextAnchor is shared with the UI's texts.
#include "platform/ui/Text.h"
// Enumerations read by name in scene files ("SolidColor") as well as by number.
#include "platform/ui/NamedEnumCodec.h"

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

template <>
struct EnumNames<TextAlignment> {
    static constexpr std::pair<TextAlignment, const char*> names[] = {
        {TextAlignment::Left, "Left"}, {TextAlignment::Center, "Center"}, {TextAlignment::Right, "Right"}};
};
template <>
struct FieldCodec<TextAlignment> : NamedEnumCodec<TextAlignment> {};

// Text standing in the world (name tags, dashboard read-outs), in the object's xy plane, read from the
// object's back (-z) side like any other mesh facing a camera that looks along +z. One pixel of font size is
// characterSize / 10 world units: fontSize 100 with characterSize 0.1 gives lines about a metre apart.
class TextMesh final : public Renderer {
    PITLANE_OBJECT(TextMesh, Renderer)
public:
    std::string text;
    int fontSize = 0;  // pixels of the glyphs; 0 means 13
    float characterSize = 1;
    float lineSpacing = 1;
    Color color = Color::white;
    TextAnchor anchor = TextAnchor::UpperLeft;
    TextAlignment alignment = TextAlignment::Left;
    bool bold = false;

    // The glyph quads for the current values, rebuilt only when something changed.
    const Mesh* mesh() const;

    void OnEnable() override;
    Bounds bounds() const override;
    const Mesh* PrepareMesh(const Camera& camera, Matrix4x4& model) override;

private:
    void Rebuild() const;

    // Built on demand from the public values, which scene files and game code set directly.
    struct Built {
        std::string text;
        int fontSize = -1;
        float characterSize = 0, lineSpacing = 0;
        TextAnchor anchor = TextAnchor::UpperLeft;
        TextAlignment alignment = TextAlignment::Left;
        bool bold = false;
        Color32 color;
        bool operator==(const Built& other) const {
            return text == other.text && fontSize == other.fontSize && characterSize == other.characterSize &&
                   lineSpacing == other.lineSpacing && anchor == other.anchor && alignment == other.alignment &&
                   bold == other.bold && color.r == other.color.r && color.g == other.color.g &&
                   color.b == other.color.b && color.a == other.color.a;
        }
    };
    mutable std::shared_ptr<Mesh> mesh_;
    mutable Built built_;
    mutable int builtAtlasHeight_ = 0;
    std::shared_ptr<Material> material_;
};
