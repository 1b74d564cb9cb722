#include "platform/render/UIRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Font.h"
#include "platform/render/Texture.h"
#include "platform/render/Texture2D.h"

namespace {

UIDrawList& Pending() {
    static UIDrawList list;
    return list;
}

UIRenderer::Stats& Totals() {
    static UIRenderer::Stats totals;
    return totals;
}

UIRenderer::FrameCache& Drawn() {
    static UIRenderer::FrameCache cache;
    return cache;
}

// Glyph uvs are fractions of the atlas: when it grows, every laid-out text moves.
int AtlasKey() {
    int heights[2] = {0, 0};
    for (int bold = 0; bold < 2; ++bold)
        if (Font* font = Font::Get(bold == 1)) heights[bold] = font->atlas()->height();
    return heights[0] * 65536 + heights[1];
}

struct Mapper {
    Vector2 min, max, uvMin, uvMax;
    UIVertex At(Vector2 p, Color32 color) const {
        float tx = max.x > min.x ? (p.x - min.x) / (max.x - min.x) : 0;
        float ty = max.y > min.y ? (p.y - min.y) / (max.y - min.y) : 0;
        return {p, {uvMin.x + (uvMax.x - uvMin.x) * tx, uvMin.y + (uvMax.y - uvMin.y) * ty}, color, {}, {}};
    }
};

// Where an image can show anything: its texels' alpha hull, grown by how far a sample can reach, as half-planes
// kx x + ky y + k0 >= 0 in screen pixels. Pixels outside read only clear texels and so leave the frame as it
// was; cutting them away saves the rasteriser blending them.
struct Visible {
    int count = 0;
    float k[8][3];
};

bool VisibleRegion(const UIQuad& quad, Visible& out) {
    const auto* image = dynamic_cast<const Texture2D*>(quad.texture);
    // Wrapping would bring texels from the far side into reach; several samples a pixel reach further.
    if (!image || image->wrapMode != TextureWrapMode::Clamp || image->anisoLevel > 1) return false;
    Vector2 size = quad.max - quad.min, uvSize = quad.uvMax - quad.uvMin;
    if (size.x <= 0 || size.y <= 0 || uvSize.x == 0 || uvSize.y == 0) return false;
    float w = static_cast<float>(image->width()), h = static_cast<float>(image->height());
    // Texel coordinates are affine in the screen's: t = scale * p + offset.
    Vector2 scale{uvSize.x * w / size.x, uvSize.y * h / size.y};
    Vector2 offset{quad.uvMin.x * w - scale.x * quad.min.x, quad.uvMin.y * h - scale.y * quad.min.y};
    // A bilinear sample at level L reads texels of its level within 2^L image texels, each spanning 2^L of
    // them: texels up to 1.5 * 2^L + 0.5 away count, plus a texel of slack. Trilinear reads up to one level past
    // the ratio of texels to pixels. Levels of an image whose sides are not powers of two may be filtered
    // wider: twice the slack.
    int level = 0;
    if (image->mipmaps())
        level = static_cast<int>(std::floor(std::log2(std::max({std::abs(scale.x), std::abs(scale.y), 1.0f})))) + 1;
    float margin = 1.5f * std::exp2(static_cast<float>(level)) + 1.5f;
    auto powerOfTwo = [](int n) { return (n & (n - 1)) == 0; };
    if (!powerOfTwo(image->width()) || !powerOfTwo(image->height())) margin *= 2;
    const Texture2D::AlphaHull& hull = image->alphaHull();
    // n . t >= c for each side of the octagon, diagonals twice as far out in x +- y.
    struct Side {
        float nx, ny, c;
    };
    const Side sides[8] = {{1, 0, hull.minX - margin},         {-1, 0, -hull.maxX - margin},
                           {0, 1, hull.minY - margin},         {0, -1, -hull.maxY - margin},
                           {1, 1, hull.minSum - 2 * margin},   {-1, -1, -hull.maxSum - 2 * margin},
                           {1, -1, hull.minDiff - 2 * margin}, {-1, 1, -hull.maxDiff - 2 * margin}};
    out.count = 0;
    if (hull.empty) {  // nothing shows: a side nothing passes
        out.k[0][0] = 0, out.k[0][1] = 0, out.k[0][2] = -1;
        out.count = 1;
        return true;
    }
    for (const Side& side : sides) {
        float* k = out.k[out.count++];
        k[0] = side.nx * scale.x;
        k[1] = side.ny * scale.y;
        k[2] = side.nx * offset.x + side.ny * offset.y - side.c;
    }
    return true;
}

void PushRect(const Mapper& map, Vector2 lo, Vector2 hi, Color32 color, std::vector<UIVertex>& out,
              const Visible* visible = nullptr) {
    UIVertex a = map.At(lo, color), b = map.At({lo.x, hi.y}, color), c = map.At(hi, color),
             d = map.At({hi.x, lo.y}, color);
    if (!visible) {
        out.insert(out.end(), {a, b, c, a, c, d});
        return;
    }
    std::vector<Vector2> polygon{lo, {lo.x, hi.y}, hi, {hi.x, lo.y}}, next;
    bool cut = false;
    for (int i = 0; i < visible->count && !polygon.empty(); ++i) {
        const float* k = visible->k[i];
        auto f = [k](Vector2 p) { return k[0] * p.x + k[1] * p.y + k[2]; };
        next.clear();
        for (size_t j = 0; j < polygon.size(); ++j) {
            Vector2 p = polygon[j], q = polygon[(j + 1) % polygon.size()];
            float fp = f(p), fq = f(q);
            if (fp >= 0) next.push_back(p);
            if ((fp >= 0) != (fq >= 0)) next.push_back(p + (q - p) * (fp / (fp - fq)));
            if (fp < 0) cut = true;
        }
        polygon.swap(next);
    }
    if (!cut) {
        out.insert(out.end(), {a, b, c, a, c, d});
        return;
    }
    for (size_t j = 1; j + 1 < polygon.size(); ++j)
        out.insert(out.end(), {map.At(polygon[0], color), map.At(polygon[j], color), map.At(polygon[j + 1], color)});
}

void PushRadial(const Mapper& map, float amount, Color32 color, std::vector<UIVertex>& out) {
    Vector2 center = (map.min + map.max) * 0.5f;
    Vector2 half = (map.max - map.min) * 0.5f;
    if (half.x <= 0 || half.y <= 0) return;
    float end = amount * 2 * Mathf::PI;
    // Clockwise from straight up: the edge point at angle a, then the corners the sweep passes.
    auto edge = [&](float a) {
        Vector2 d{std::sin(a), std::cos(a)};
        float tx = std::abs(d.x) > 1e-7f ? half.x / std::abs(d.x) : 1e30f;
        float ty = std::abs(d.y) > 1e-7f ? half.y / std::abs(d.y) : 1e30f;
        return center + d * std::min(tx, ty);
    };
    float corner = std::atan2(half.x, half.y);
    const float cornerAngles[4] = {corner, Mathf::PI - corner, Mathf::PI + corner, 2 * Mathf::PI - corner};
    std::vector<Vector2> rim{edge(0)};
    for (float a : cornerAngles)
        if (a < end) rim.push_back(edge(a));
    rim.push_back(edge(end));
    UIVertex c = map.At(center, color);
    for (size_t i = 0; i + 1 < rim.size(); ++i)
        out.insert(out.end(), {c, map.At(rim[i], color), map.At(rim[i + 1], color)});
}

// A plain panel wholly under the image drawn right after it (a frame round a picture): the image can carry the
// panel's colour and blend over it itself, and the panel need only fill the ring around it.
bool Underlays(const UIDrawItem& panel, const UIDrawItem& image) {
    if (panel.kind != UIDrawItem::Kind::Quad || image.kind != UIDrawItem::Kind::Quad) return false;
    const UIQuad &p = panel.quad, &i = image.quad;
    return !p.texture && p.fillMethod == 0 && p.color.a > 0 && i.texture && i.fillMethod == 0 && i.color.a > 0 &&
           p.clipMin == i.clipMin && p.clipMax == i.clipMax && i.min.x >= p.min.x && i.min.y >= p.min.y &&
           i.max.x <= p.max.x && i.max.y <= p.max.y && i.min.x < i.max.x && i.min.y < i.max.y;
}

// Shown at three quarters of its texels' size or more: smaller mip levels would add blur, not remove shimmer.
bool DrawnAtFullSize(const UIQuad& quad) {
    const Texture& texture = *quad.texture;
    float texelsX = std::abs(quad.uvMax.x - quad.uvMin.x) * static_cast<float>(texture.width());
    float texelsY = std::abs(quad.uvMax.y - quad.uvMin.y) * static_cast<float>(texture.height());
    return quad.max.x - quad.min.x >= 0.75f * texelsX && quad.max.y - quad.min.y >= 0.75f * texelsY;
}

}  // namespace

void UIRenderer::Submit(const UIDrawList& list) {
    auto& pending = Pending().items;
    pending.insert(pending.end(), list.items.begin(), list.items.end());
}

const UIDrawList& UIRenderer::submitted() { return Pending(); }

const UIRenderer::Stats& UIRenderer::stats() { return Totals(); }

void UIRenderer::Clear() { Pending().Clear(); }

void UIRenderer::AppendQuad(const UIQuad& quad, std::vector<UIVertex>& out) { AppendQuad(quad, out, trimClearEdges); }

void UIRenderer::AppendQuad(const UIQuad& quad, std::vector<UIVertex>& out, bool cut) {
    Color32 color(quad.color);
    Mapper map{quad.min, quad.max, quad.uvMin, quad.uvMax};
    float amount = Mathf::Clamp01(quad.fillAmount);
    Visible region;
    const Visible* visible = cut && VisibleRegion(quad, region) ? &region : nullptr;
    switch (quad.fillMethod) {
        case 1:
            if (amount > 0)
                PushRect(map, quad.min, {quad.min.x + (quad.max.x - quad.min.x) * amount, quad.max.y}, color, out,
                         visible);
            break;
        case 2:
            if (amount > 0)
                PushRect(map, quad.min, {quad.max.x, quad.min.y + (quad.max.y - quad.min.y) * amount}, color, out,
                         visible);
            break;
        case 3:
            if (amount >= 1)
                PushRect(map, quad.min, quad.max, color, out, visible);
            else if (amount > 0)
                PushRadial(map, amount, color, out);
            break;
        default:
            PushRect(map, quad.min, quad.max, color, out, visible);
    }
}

GlyphEffects UIRenderer::EffectsOf(const UIText& text) {
    return Font::Snap(
        {text.outlineColor.a > 0 ? text.outlineWidth : 0, text.shadowColor.a > 0 ? text.shadowOffset : Vector2::zero});
}

void UIRenderer::AppendText(const UIText& text, std::vector<UIVertex>& out) {
    Font* font = Font::Get(text.bold);
    if (!font || text.text.empty()) return;
    GlyphEffects effects = EffectsOf(text);
    std::vector<GlyphQuad> glyphs;
    std::vector<float> widths;
    int atlasHeight = font->atlas()->height();
    font->Layout(text.text, text.fontSize, glyphs, &widths, effects);
    if (font->atlas()->height() != atlasHeight) {
        glyphs.clear();
        widths.clear();
        font->Layout(text.text, text.fontSize, glyphs, &widths, effects);
    }
    float lineHeight = font->LineHeight(text.fontSize);
    float blockHeight = lineHeight * static_cast<float>(widths.size());
    float top = text.alignY > 0   ? text.max.y
                : text.alignY < 0 ? text.min.y + blockHeight
                                  : (text.min.y + text.max.y + blockHeight) * 0.5f;
    top = std::round(top);
    Color32 color(text.color), outline(effects.outline > 0 ? text.outlineColor : Color::clear),
        shadow(effects.shadow != Vector2::zero ? text.shadowColor : Color::clear);
    for (const GlyphQuad& g : glyphs) {
        float width = widths[static_cast<size_t>(g.line)];
        float left = text.alignX < 0   ? text.min.x
                     : text.alignX > 0 ? text.max.x - width
                                       : (text.min.x + text.max.x - width) * 0.5f;
        Vector2 offset{std::round(left), top};
        Vector2 lo = g.min + offset, hi = g.max + offset;
        UIVertex a{lo, g.uvMin, color, outline, shadow},
            b{{lo.x, hi.y}, {g.uvMin.x, g.uvMax.y}, color, outline, shadow};
        UIVertex c{hi, g.uvMax, color, outline, shadow},
            d{{hi.x, lo.y}, {g.uvMax.x, g.uvMin.y}, color, outline, shadow};
        out.insert(out.end(), {a, b, c, a, c, d});
    }
}

void UIRenderer::Build(const UIDrawList& list, std::vector<UIVertex>& vertices, std::vector<UIBatch>& batches) {
    // A glyph atlas that grows while laying out moves the uvs of glyphs laid out before: build again then.
    int before = AtlasKey();
    BuildOnce(list, vertices, batches);
    if (AtlasKey() != before) {
        vertices.clear();
        batches.clear();
        BuildOnce(list, vertices, batches);
    }
}

void UIRenderer::FrameCache::AppendText(const UIText& text, std::vector<UIVertex>& out) {
    // Lists keep their order from frame to frame, so the text looked for is nearly always the next one.
    for (size_t k = 0; k < texts_.size(); ++k) {
        Laid& laid = texts_[(scan_ + k) % texts_.size()];
        if (laid.taken || laid.text != text) continue;
        scan_ = (scan_ + k + 1) % texts_.size();
        out.insert(out.end(), laid.vertices.begin(), laid.vertices.end());
        next_.push_back({laid.text, std::move(laid.vertices)});
        laid.taken = true;
        ++reused_;
        return;
    }
    size_t before = out.size();
    UIRenderer::AppendText(text, out);
    ++laidOut_;
    next_.push_back({text, std::vector<UIVertex>(out.begin() + static_cast<std::ptrdiff_t>(before), out.end())});
}

bool UIRenderer::FrameCache::Update(const UIDrawList& list) {
    int key = AtlasKey();
    // Images are cut to the texels they show, so new pixels under the same list change the geometry (a camera's
    // picture is never cut: it changes every frame); so do the switches between the plain and the quick ways.
    // Gathered into a list kept from frame to frame, as this runs every frame.
    std::vector<uint64_t>& versions = seenVersions_;
    versions.clear();
    for (const UIDrawItem& item : list.items)
        if (item.kind == UIDrawItem::Kind::Quad && item.quad.texture && !item.quad.texture->isRenderTexture())
            versions.push_back(item.quad.texture->version());
    versions.push_back((trimClearEdges ? 1 : 0) | (underlaysPanels ? 2 : 0));
    if (built_ && key == atlasKey_ && list.items == list_.items && versions == versions_) return false;
    versions_.swap(versions);
    if (key != atlasKey_) texts_.clear();
    vertices_.clear();
    batches_.clear();
    next_.clear();
    reused_ = laidOut_ = 0;
    scan_ = 0;
    BuildOnce(list, vertices_, batches_, this);
    if (AtlasKey() != key) {  // grew while laying out: nothing laid out before it holds
        texts_.clear();
        next_.clear();
        vertices_.clear();
        batches_.clear();
        reused_ = laidOut_ = 0;
        BuildOnce(list, vertices_, batches_, this);
    }
    pixels_ = 0;
    for (size_t i = 0; i + 2 < vertices_.size(); i += 3) {
        Vector2 a = vertices_[i].position, b = vertices_[i + 1].position, c = vertices_[i + 2].position;
        pixels_ += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5;
    }
    texts_ = std::move(next_);
    next_.clear();
    list_ = list;
    atlasKey_ = AtlasKey();
    built_ = true;
    return true;
}

void UIRenderer::BuildOnce(const UIDrawList& list, std::vector<UIVertex>& vertices, std::vector<UIBatch>& batches,
                           FrameCache* cache) {
    // Each draw changes the pipeline's state, so items that share a texture, a program and a clip are drawn
    // together: an item joins an earlier run of its kind when nothing drawn after that run overlaps it. Blending
    // order only matters where pixels overlap, so the picture is the same as drawing every item in list order.
    struct Run {
        UIBatch batch;
        std::vector<UIVertex> vertices;
        std::vector<Rect> boxes;  // of each item in the run
    };
    std::vector<Run> runs;
    std::vector<UIVertex> item;
    const UIQuad* under = nullptr;  // the panel the item being made is drawn over in its own pass
    for (size_t index = 0; index < list.items.size(); ++index) {
        const UIDrawItem& entry = list.items[index];
        const UIQuad* below = under;
        under = nullptr;
        bool isText = entry.kind == UIDrawItem::Kind::Text;
        Vector2 clipMin = isText ? entry.text.clipMin : entry.quad.clipMin;
        Vector2 clipMax = isText ? entry.text.clipMax : entry.quad.clipMax;
        if (clipMax.x <= clipMin.x || clipMax.y <= clipMin.y) continue;
        item.clear();
        UIBatch key;
        if (isText) {
            Font* font = Font::Get(entry.text.bold);
            if (!font) continue;
            if (cache)
                cache->AppendText(entry.text, item);
            else
                AppendText(entry.text, item);
            key.texture = font->atlas().get();
            key.alphaOnly = true;
            key.outlined = EffectsOf(entry.text).any();
        } else {
            if (entry.quad.color.a <= 0) continue;
            key.texture = entry.quad.texture;
            key.fullSize = key.texture && DrawnAtFullSize(entry.quad);
            const UIDrawItem* next = index + 1 < list.items.size() ? &list.items[index + 1] : nullptr;
            if (below) {
                // Whole: where its texels are clear the panel still shows.
                AppendQuad(entry.quad, item, false);
                for (UIVertex& v : item) v.outline = Color32(below->color);
                key.underlaid = true;
            } else if (underlaysPanels && next && Underlays(entry, *next)) {
                const UIQuad &p = entry.quad, &i = next->quad;
                const Vector2 ring[4][2] = {{p.min, {p.max.x, i.min.y}},
                                            {{p.min.x, i.max.y}, p.max},
                                            {{p.min.x, i.min.y}, {i.min.x, i.max.y}},
                                            {{i.max.x, i.min.y}, {p.max.x, i.max.y}}};
                for (const auto& [lo, hi] : ring) {
                    if (hi.x <= lo.x || hi.y <= lo.y) continue;
                    UIQuad piece = p;
                    piece.min = lo;
                    piece.max = hi;
                    AppendQuad(piece, item, false);
                }
                under = &p;
            } else {
                AppendQuad(entry.quad, item);
            }
        }
        if (item.empty()) continue;
        key.clip = Rect(clipMin.x, clipMin.y, clipMax.x - clipMin.x, clipMax.y - clipMin.y);
        Vector2 lo = item[0].position, hi = lo;
        for (const UIVertex& v : item) {
            lo = Vector2::Min(lo, v.position);
            hi = Vector2::Max(hi, v.position);
        }
        Rect box(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
        auto overlaps = [&](const Rect& other) {
            return box.x < other.xMax() && other.x < box.xMax() && box.y < other.yMax() && other.y < box.yMax();
        };
        Run* target = nullptr;
        for (size_t k = runs.size(); k-- > 0;) {
            Run& run = runs[k];
            const UIBatch& b = run.batch;
            if (b.texture == key.texture && b.alphaOnly == key.alphaOnly && b.outlined == key.outlined &&
                b.fullSize == key.fullSize && b.underlaid == key.underlaid && b.clip == key.clip) {
                target = &run;
                break;
            }
            if (std::any_of(run.boxes.begin(), run.boxes.end(), overlaps)) break;
        }
        if (!target) {
            runs.push_back({key, {}, {}});
            target = &runs.back();
        }
        target->vertices.insert(target->vertices.end(), item.begin(), item.end());
        target->boxes.push_back(box);
    }
    for (Run& run : runs) {
        run.batch.first = static_cast<uint32_t>(vertices.size());
        run.batch.count = static_cast<uint32_t>(run.vertices.size());
        vertices.insert(vertices.end(), run.vertices.begin(), run.vertices.end());
        batches.push_back(run.batch);
    }
}

void UIRenderer::DrawSubmitted(RenderBackend& backend) {
    UIDrawList& list = Pending();
    if (!list.items.empty() && backend.drawsPixels()) {
        FrameCache& drawn = Drawn();
        Stats& totals = Totals();
        ++totals.frames;
        if (drawn.Update(list)) {
            ++totals.rebuilt;
            totals.laidOut += static_cast<long long>(drawn.laidOutTexts());
        }
        totals.draws += static_cast<long long>(drawn.batches().size());
        totals.triangles += static_cast<long long>(drawn.vertices().size() / 3);
        totals.pixels += drawn.pixels();
        if (!drawn.batches().empty()) backend.DrawUI(drawn.vertices(), drawn.batches());
    }
    list.Clear();
}
