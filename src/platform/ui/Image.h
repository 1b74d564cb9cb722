#pragma once

#include <memory>

#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/NamedEnumCodec.h"

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

template <>
struct EnumNames<ImageType> {
    static constexpr std::pair<ImageType, const char*> names[] = {{ImageType::Simple, "Simple"},
                                                                  {ImageType::Filled, "Filled"}};
};
template <>
struct FieldCodec<ImageType> : NamedEnumCodec<ImageType> {};

template <>
struct EnumNames<FillMethod> {
    static constexpr std::pair<FillMethod, const char*> names[] = {{FillMethod::Horizontal, "Horizontal"},
                                                                   {FillMethod::Vertical, "Vertical"},
                                                                   {FillMethod::Radial360, "Radial360"}};
};
template <>
struct FieldCodec<FillMethod> : NamedEnumCodec<FillMethod> {};

// A coloured or textured rectangle; a filled image shows only part of
// itself (progress bars, gauges, radial timers).
class Image : public Graphic {
    PITLANE_OBJECT(Image, Graphic)
public:
    // None draws plain colour. In scene files a texture generator
    // ("Checker", {"procedural": ...}) or {"renderTexture": name}.
    std::shared_ptr<Texture> sprite;
    // Not `type`: scene files use that member for the component's type.
    ImageType imageType = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Horizontal: 0 from the left, 1 from the right. Vertical: 0 from the
    // bottom, 1 from the top. Radial: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    // Shrinks the drawn rectangle to the sprite's shape.
    bool preserveAspect = false;

    // 0 shows nothing, 1 all of it; anything outside is clamped.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);

    // The rectangle becomes the sprite's size in pixels.
    void SetNativeSize();
    void Populate(const DrawArgs& args, UIDrawList& list) const override;

private:
    float fillAmount_ = 1;
};
