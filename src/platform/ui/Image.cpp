/*
 * Turns an image's settings into at most one quad for the canvas's draw list. Populate settles the
 * colour, then the rectangle, then the fill: straight fills crop the quad itself, while a radial
 * fill leaves it whole and passes its parameters along in the quad.
 */
#include "platform/ui/Image.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/RectTransform.h"

PITLANE_DEFINE_TYPE(Image)

void Image::Reflect(TypeBuilder<Image>& type) {
    type.Field("sprite", &Image::sprite)
        .Field("imageType", &Image::imageType)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
        .Field("preserveAspect", &Image::preserveAspect);
}

void Image::SetFillAmount(float amount) { fillAmount_ = Mathf::Clamp01(amount); }

void Image::SetNativeSize() {
    if (RectTransform* rect = rectTransform(); rect && sprite && sprite->width() > 0 && sprite->height() > 0) {
        // With both anchors at one point the parent's size no longer adds to the rectangle, so
        // sizeDelta alone is its size.
        rect->anchorMax = rect->anchorMin;
        rect->sizeDelta = {static_cast<float>(sprite->width()), static_cast<float>(sprite->height())};
    }
}

namespace {

// The largest rectangle of the sprite's shape centred in `area`.
Rect FitAspect(const Rect& area, const Vector2& sprite) {
    if (sprite.x <= 0 || sprite.y <= 0 || area.width <= 0 || area.height <= 0) return area;
    float aspect = sprite.x / sprite.y;
    // Tries the full width first and falls back to the full height. In a 100 by 100 area a 200 by
    // 100 sprite gets 100 by 50, starting 25 up; a 50 by 100 sprite would need a height of 200, so
    // it gets 50 by 100.
    Vector2 size{area.width, area.width / aspect};
    if (size.y > area.height) size = {area.height * aspect, area.height};
    Vector2 centre = area.center();
    return {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y};
}

}  // namespace

void Image::Populate(const DrawArgs& args, UIDrawList& list) const {
    UIQuad quad;
    quad.color = DrawColor(args.alpha);
    if (quad.color.a <= 0) return;
    Vector2 shape =
        sprite ? Vector2(static_cast<float>(sprite->width()), static_cast<float>(sprite->height())) : Vector2();
    // Without a sprite the shape is zero and FitAspect hands the area back unchanged.
    Rect area = preserveAspect ? FitAspect(args.rect, shape) : args.rect;
    quad.min = area.position();
    quad.max = Vector2(area.xMax(), area.yMax());
    quad.texture = sprite.get();
    quad.clipMin = args.clipMin;
    quad.clipMax = args.clipMax;

    if (imageType == ImageType::Filled) {
        float amount = fillAmount_;
        if (amount <= 0) return;
        bool fromFarSide = fillOrigin == 1;
        switch (fillMethod) {
            case FillMethod::Horizontal: {
                // Position and texture coordinate are cut by the same share, so the picture is
                // cropped and not squeezed. At 0.25 of a 200 pixel width, 50 pixels remain,
                // showing u from 0 to 0.25, or from 0.75 when filling from the right.
                float cut = area.width * amount;
                if (fromFarSide) {
                    quad.min.x = quad.max.x - cut;
                    quad.uvMin.x = 1 - amount;
                } else {
                    quad.max.x = quad.min.x + cut;
                    quad.uvMax.x = amount;
                }
                break;
            }
            case FillMethod::Vertical: {
                float cut = area.height * amount;
                if (fromFarSide) {
                    quad.min.y = quad.max.y - cut;
                    quad.uvMin.y = 1 - amount;
                } else {
                    quad.max.y = quad.min.y + cut;
                    quad.uvMax.y = amount;
                }
                break;
            }
            case FillMethod::Radial360:
                quad.fillMethod = 3;
                quad.fillAmount = amount;
                // Wraps any origin into 0 to 3; the added 4 is for negatives, whose remainder is
                // negative in C++: -1 becomes 3, and 5 becomes 1.
                quad.fillOrigin = ((fillOrigin % 4) + 4) % 4;
                quad.fillClockwise = fillClockwise;
                break;
        }
    }
    list.Add(quad);
}
