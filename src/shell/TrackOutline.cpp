/*
 * Draws a small picture of a track seen from above and puts it on the Image of the same object.
 * Draw loads the track file, samples its spline, fits the points into a square texture and stamps
 * the shadow, the line and the start mark in that order. When the track cannot be drawn it returns
 * null, and Awake leaves the Image as it was.
 */
#include "shell/TrackOutline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/TrackDefinition.h"
#include "content/TrackSpline.h"
#include "platform/core/Color32.h"
#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Texture2D.h"
#include "platform/scene/Assets.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Image.h"

PITLANE_DEFINE_TYPE(TrackOutline)

void TrackOutline::Reflect(TypeBuilder<TrackOutline>& type) {
    type.Field("trackFile", &TrackOutline::trackFile)
        .Field("pixels", &TrackOutline::pixels)
        .Field("lineWidth", &TrackOutline::lineWidth)
        .Field("lineColor", &TrackOutline::lineColor)
        .Field("startColor", &TrackOutline::startColor);
}

namespace {

// Holds ground coordinates first, with the track's z in y, and pixel positions once Draw has
// scaled them.
struct Point {
    float x, y;
};

// A round brush with a soft edge, blended over what is there.
void Stamp(Texture2D& texture, Point centre, float radius, const Color& color) {
    int size = texture.width();
    // Only the square around the brush is visited, with one pixel to spare for the soft edge, and
    // it is cut off at the border. Width limits both directions, so the texture must be square.
    int x0 = std::max(0, static_cast<int>(centre.x - radius - 1)),
        x1 = std::min(size - 1, static_cast<int>(centre.x + radius + 1));
    int y0 = std::max(0, static_cast<int>(centre.y - radius - 1)),
        y1 = std::min(size - 1, static_cast<int>(centre.y + radius + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float distance = std::hypot(x + 0.5f - centre.x, y + 0.5f - centre.y);
            // The edge fades over one pixel: with radius 3, a pixel centre at distance 2.5 is
            // fully covered, at 3 half and at 3.5 not at all.
            float cover = std::clamp(radius - distance + 0.5f, 0.0f, 1.0f) * color.a;
            if (cover <= 0) continue;
            Color under = texture.GetPixel(x, y);
            // Stamps add up: a cover of 0.5 over an alpha of 0.45 gives 0.5 + 0.45 * 0.5 = 0.725.
            // The mix divides by this sum because the stored colours are not multiplied by alpha.
            float alpha = cover + under.a * (1 - cover);
            auto mix = [&](float top, float bottom) {
                return alpha > 0 ? (top * cover + bottom * under.a * (1 - cover)) / alpha : 0;
            };
            texture.SetPixel(x, y, Color(mix(color.r, under.r), mix(color.g, under.g), mix(color.b, under.b), alpha));
        }
}

}  // namespace

std::shared_ptr<Texture2D> TrackOutline::Draw(const std::string& file, int pixels, float lineWidth, const Color& line,
                                              const Color& start) {
    TrackDefinition::LoadResult loaded = TrackDefinition::Load(Assets::Path(file));
    if (!loaded.ok) {
        Log::Warning("Track picture: " + loaded.error);
        return nullptr;
    }
    if (loaded.definition.points.size() < 4) {
        Log::Warning("Track picture: " + file + " has too few points to draw");
        return nullptr;
    }
    TrackSpline spline(loaded.definition.points);
    const int samples = 400;
    std::vector<Point> outline;
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    // Both ends are included, giving 401 points, so the last segment reaches the full length of
    // the spline.
    for (int i = 0; i <= samples; ++i) {
        Vector3 p = spline.PointAt(spline.Length() * static_cast<float>(i) / samples);
        outline.push_back({p.x, p.z});
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    // Leaves room for the start mark, whose radius of 0.9 line widths is larger than the line's
    // own.
    float margin = lineWidth + 4;
    // One scale for both axes keeps the track's proportions. With 256 pixels and a line width of 8
    // the margin is 12, so a track 464 units long gets (256 - 24) / 464 = 0.5. The floor of 1
    // avoids dividing by zero when all points coincide.
    float scale = (pixels - 2 * margin) / std::max({maxX - minX, maxZ - minZ, 1.0f});
    // Centres the shorter side: 200 units at scale 0.5 take 100 pixels, leaving 78 on either side.
    float offsetX = (pixels - (maxX - minX) * scale) / 2, offsetY = (pixels - (maxZ - minZ) * scale) / 2;
    for (Point& p : outline) p = {offsetX + (p.x - minX) * scale, offsetY + (p.y - minZ) * scale};

    auto texture = std::make_shared<Texture2D>(pixels, pixels, false);
    texture->Fill(Color32(0, 0, 0, 0));
    Color shadow(0, 0, 0, 0.45f);
    // The whole shadow goes down before the line, or it would darken parts already drawn.
    for (const Point& p : outline) Stamp(*texture, {p.x + 2, p.y - 2}, lineWidth / 2 + 1, shadow);
    for (size_t i = 0; i + 1 < outline.size(); ++i) {
        Point a = outline[i], b = outline[i + 1];
        // About one stamp per pixel keeps the line unbroken, and a segment shorter than a pixel
        // still gets one.
        int steps = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y)));
        for (int s = 0; s < steps; ++s) {
            float t = static_cast<float>(s) / steps;
            Stamp(*texture, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, lineWidth / 2, line);
        }
    }
    Stamp(*texture, outline.front(), lineWidth * 0.9f, start);
    texture->Apply();
    return texture;
}

void TrackOutline::Awake() {
    Image* image = GetComponent<Image>();
    if (!image) {
        Log::Warning("TrackOutline on " + gameObject()->name + " has no Image to draw into.");
        return;
    }
    if (std::shared_ptr<Texture2D> picture = Draw(trackFile, pixels, lineWidth, lineColor, startColor)) {
        image->sprite = picture;
        image->preserveAspect = true;
    }
}
