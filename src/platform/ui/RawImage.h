#pragma once

#include <memory>

#include "platform/core/Vector4.h"
#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"

// A texture drawn as it is, with a chosen part of it: camera feeds from a
// render texture (minimap, mirrors) and other textures made in code.
class RawImage : public Graphic {
    PITLANE_OBJECT(RawImage, Graphic)
public:
    // In scene files {"renderTexture": name} or a texture generator.
    std::shared_ptr<Texture> texture;
    // The part of the texture shown, in uv units.
    Rect uvRect{0, 0, 1, 1};

    void Populate(const DrawArgs& args, UIDrawList& list) const override;

private:
    // uvRect as [x, y, width, height] in scene files.
    Vector4 uvRectValues() const { return {uvRect.x, uvRect.y, uvRect.width, uvRect.height}; }
    void SetUvRectValues(Vector4 v) { uvRect = {v.x, v.y, v.z, v.w}; }
};
