/*
 * Draws one quad over the graphic's whole rectangle, or nothing at zero alpha. uvRect picks the
 * part of the texture shown: an x of 0.25 and a width of 0.5 give u from 0.25 to 0.75.
 */
#include "platform/ui/RawImage.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(RawImage)

void RawImage::Reflect(TypeBuilder<RawImage>& type) {
    type.Field("texture", &RawImage::texture).Property("uvRect", &RawImage::uvRectValues, &RawImage::SetUvRectValues);
}

void RawImage::Populate(const DrawArgs& args, UIDrawList& list) const {
    UIQuad quad;
    quad.color = DrawColor(args.alpha);
    if (quad.color.a <= 0) return;
    quad.min = args.rect.position();
    quad.max = Vector2(args.rect.xMax(), args.rect.yMax());
    quad.texture = texture.get();
    quad.uvMin = uvRect.position();
    quad.uvMax = Vector2(uvRect.xMax(), uvRect.yMax());
    quad.clipMin = args.clipMin;
    quad.clipMax = args.clipMax;
    list.Add(quad);
}
