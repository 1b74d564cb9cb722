/*
 * The UI's geometry is checked here as plain vertex lists, without rendering a picture. AppendQuad
 * and AppendText turn one item into triangles, Build turns a whole draw list into vertices and the
 * runs that draw them, and FrameCache has to match Build while reusing earlier work. Area and
 * Covers judge triangles by the surface they fill, so a test need not know how a shape was
 * divided. The submitted list and trimClearEdges are static state shared between tests, so a test
 * that changes them puts them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/MathAsserts.h"
#include "platform/render/Font.h"
#include "platform/render/Texture2D.h"
#include "platform/render/UIRenderer.h"

namespace {

// Takes every three vertices as one triangle and adds half the absolute cross product of two
// edges, so winding does not matter: (0,0), (10,0), (0,10) gives 100 / 2 = 50. Overlapping
// triangles count twice, which lets an area check expose them. An empty list gives 0.
float Area(const std::vector<UIVertex>& v) {
    float total = 0;
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        Vector2 a = v[i].position, b = v[i + 1].position, c = v[i + 2].position;
        total += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return total;
}

// A point is inside a triangle when it lies on the same side of all three edges, whichever way the
// triangle winds. For (0,0), (10,0), (0,10) and the point (2,2) the sides are 20, 60 and 20, with
// no mix of signs, so it is covered. A point on an edge gives a zero and counts as covered too.
bool Covers(const std::vector<UIVertex>& v, Vector2 p) {
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        Vector2 a = v[i].position, b = v[i + 1].position, c = v[i + 2].position;
        auto side = [&](Vector2 from, Vector2 to) {
            return (to.x - from.x) * (p.y - from.y) - (to.y - from.y) * (p.x - from.x);
        };
        float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
        bool negative = d1 < 0 || d2 < 0 || d3<0, positive = d1> 0 || d2 > 0 || d3 > 0;
        if (!(negative && positive)) return true;
    }
    return false;
}

// The square is 100 units a side with its centre at (150,150), so a fill amount times 10000 is the
// area expected, and 100 plus 100 times the amount is where a linear cut falls.
UIQuad Square(int method, float amount) {
    UIQuad quad;
    quad.min = {100, 100};
    quad.max = {200, 200};
    quad.fillMethod = method;
    quad.fillAmount = amount;
    return quad;
}

}  // namespace

TEST(UIGeometryTest, LinearFillsCutTheQuadAndItsUvsTogether) {
    struct Case {
        const char* name;
        int method;
        float amount;
        Vector2 max;
    };
    // Method 1 cuts along x and 2 along y: 0.3 ends at 100 + 30 = 130. Method 0 ignores the
    // amount, and an amount above one fills the square without running past it.
    const Case cases[] = {{"horizontal", 1, 0.3f, {130, 200}},
                          {"vertical", 2, 0.75f, {200, 175}},
                          {"none", 0, 0.2f, {200, 200}},
                          {"over one", 1, 1.5f, {200, 200}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIQuad quad = Square(c.method, c.amount);
        // Only part of the texture is mapped, so a cut that forgot uvMin would show. At 0.3
        // across, the largest u must be 0.5 + 0.5 * 0.3 = 0.65.
        quad.uvMin = {0.5f, 0};
        quad.uvMax = {1, 0.5f};
        std::vector<UIVertex> v;
        UIRenderer::AppendQuad(quad, v);
        ASSERT_EQ(v.size(), 6u);
        // Starting far below any real coordinate lets the first vertex replace both values.
        Vector2 hi{-1e9f, -1e9f}, uvHi{-1e9f, -1e9f};
        for (const UIVertex& vertex : v) {
            hi = Vector2::Max(hi, vertex.position);
            uvHi = Vector2::Max(uvHi, vertex.uv);
        }
        EXPECT_TRUE(Near(Vector3(hi), Vector3(c.max)));
        Vector2 fraction{(c.max.x - 100) / 100, (c.max.y - 100) / 100};
        EXPECT_TRUE(Near(Vector3(uvHi), Vector3(0.5f + 0.5f * fraction.x, 0.5f * fraction.y)));
        // The corners alone would not reveal two triangles lying on each other; the area does.
        EXPECT_NEAR(Area(v), (c.max.x - 100) * (c.max.y - 100), 1e-2f);
    }
    // A fill of zero appends no vertices at all, rather than triangles without area.
    std::vector<UIVertex> none;
    UIRenderer::AppendQuad(Square(1, 0), none);
    UIRenderer::AppendQuad(Square(3, 0), none);
    EXPECT_TRUE(none.empty());
}

TEST(UIGeometryTest, RadialFillSweepsClockwiseFromTheTop) {
    // On a square, an eighth of the turn is an eighth of the area.
    for (float amount : {0.125f, 0.25f, 0.4f, 0.5f, 0.75f, 0.9f, 1.0f}) {
        // The sweep is checked twice: by total area where that is simple, and by sample points
        // around the centre for every amount.
        SCOPED_TRACE(amount);
        std::vector<UIVertex> v;
        UIRenderer::AppendQuad(Square(3, amount), v);
        // The area rule holds only at multiples of an eighth, where the cut runs to a corner or
        // the middle of a side. One eighth is the triangle from the centre to the top middle and
        // the top right corner: 50 * 50 / 2 = 1250. The amounts 0.4 and 0.9 leave a remainder and
        // are judged by points alone.
        if (Mathf::Approximately(std::fmod(amount, 0.125f), 0.0f)) {
            EXPECT_NEAR(Area(v), amount * 10000, 0.5f);
        }
        // The samples run 0.02, 0.07, 0.12 and so on, so none falls on a tested amount, where a
        // point on the cutting edge could count either way. The closest is 0.12 beside 0.125.
        for (float turn = 0.02f; turn < 1; turn += 0.05f) {
            // A point a third of the way to the rim at this angle clockwise from up.
            float a = turn * 2 * Mathf::PI;
            // Sine on x and cosine on y start at the top and turn clockwise with y pointing up: a
            // quarter turn gives (165,150), to the right of the centre.
            Vector2 p{150 + std::sin(a) * 15, 150 + std::cos(a) * 15};
            EXPECT_EQ(Covers(v, p), turn < amount) << "turn " << turn;
        }
    }
}

TEST(UIGeometryTest, ColoursAreCarriedAsBytes) {
    UIQuad quad = Square(0, 1);
    // Bytes are rounded, not cut off: 0.5 * 255 = 127.5 becomes 128 and 0.25 * 255 = 63.75 becomes
    // 64.
    quad.color = Color(1, 0.5f, 0, 0.25f);
    std::vector<UIVertex> v;
    UIRenderer::AppendQuad(quad, v);
    for (const UIVertex& vertex : v) EXPECT_EQ(vertex.color, Color32(255, 128, 0, 64));
}

TEST(UIGeometryTest, TextSitsInItsRectangleByAlignment) {
    if (!Font::Get(false)) GTEST_SKIP() << "DejaVu Sans is not installed";
    struct Case {
        int alignX, alignY;
    };
    // For alignX, -1 is left and 1 is right; for alignY, 1 is top and -1 is bottom. The three
    // cases take in each value of both axes once.
    const Case cases[] = {{-1, 1}, {0, 0}, {1, -1}};
    UIText text;
    text.text = "Lap 2/3";
    text.fontSize = 20;
    text.min = {10, 10};
    text.max = {310, 110};
    // The measured size covers the advance and line height, while the vertices cover the glyph
    // quads, hence the tolerances below.
    Vector2 size = Font::Measure(text.text, text.fontSize);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.alignX) + "," + std::to_string(c.alignY));
        text.alignX = c.alignX;
        text.alignY = c.alignY;
        std::vector<UIVertex> v;
        UIRenderer::AppendText(text, v);
        ASSERT_EQ(v.size(), 6u * 6);  // the space has no quad
        Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (const UIVertex& vertex : v) {
            lo = Vector2::Min(lo, vertex.position);
            hi = Vector2::Max(hi, vertex.position);
        }
        EXPECT_GE(lo.x, text.min.x - 2);
        EXPECT_LE(hi.x, text.max.x + 2);
        EXPECT_GE(lo.y, text.min.y - 2);
        EXPECT_LE(hi.y, text.max.y + 2);
        // The rectangle's middle is (10 + 310) / 2 = 160 across and (10 + 110) / 2 = 60 up;
        // centred text starts half its measured size from there.
        float expectedLeft = c.alignX < 0 ? 10 : c.alignX > 0 ? 310 - size.x : 160 - size.x / 2;
        EXPECT_NEAR(lo.x, expectedLeft, 3);
        float expectedTop = c.alignY > 0 ? 110 : c.alignY < 0 ? 10 + size.y : 60 + size.y / 2;
        EXPECT_LE(hi.y, expectedTop + 1);
        // The glyphs may start below the top of the line, but by less than half the text's height;
        // otherwise the block sits on the wrong line.
        EXPECT_GT(hi.y, expectedTop - size.y * 0.5f);
    }
}

TEST(UIGeometryTest, SubmittedListsBatchByTextureAndClipAndClearAfterDrawing) {
    // Submitted items stay until cleared, so anything left by an earlier test would upset the
    // counts.
    UIRenderer::Clear();
    UIDrawList list;
    UIQuad a = Square(0, 1), b = Square(0, 1);
    b.min = {300, 300};
    b.max = {310, 310};
    UIQuad clipped = Square(0, 1);
    clipped.clipMin = {0, 0};
    clipped.clipMax = {50, 50};
    UIQuad invisible = Square(0, 1);
    // With zero alpha the quad stays in the list but must yield no vertices when the list is
    // built.
    invisible.color.a = 0;
    list.Add(a);
    list.Add(b);
    list.Add(invisible);
    list.Add(clipped);
    // Submitting appends instead of replacing: two times four items make eight.
    UIRenderer::Submit(list);
    UIRenderer::Submit(list);
    EXPECT_EQ(UIRenderer::submitted().items.size(), 8u);

    std::vector<UIVertex> vertices;
    std::vector<UIBatch> batches;
    UIRenderer::Build(UIRenderer::submitted(), vertices, batches);
    // Three visible quads submitted twice, at six vertices each. The clipped quad lies wholly
    // outside its clip and still has its vertices, since the clip travels with the run.
    EXPECT_EQ(vertices.size(), 6u * 6);
    ASSERT_EQ(batches.size(), 4u);  // a+b, clipped, a+b, clipped
    EXPECT_EQ(batches[0].count, 12u);
    EXPECT_EQ(batches[1].clip, Rect(0, 0, 50, 50));
    uint32_t total = 0;
    for (const UIBatch& batch : batches) {
        // Runs must follow each other without gap or overlap, as each is drawn from its first
        // vertex and count alone.
        EXPECT_EQ(batch.first, total);
        total += batch.count;
    }
    EXPECT_EQ(total, vertices.size());
    UIRenderer::Clear();
    EXPECT_TRUE(UIRenderer::submitted().items.empty());
}

// An image shown near its own size reads only its top level; one shrunk well below it keeps its smaller levels,
// and a neighbour drawn the other way does not share its run.
TEST(UIGeometryTest, ImagesShownAtAboutTheirSizeAreMarkedFullSize) {
    Texture2D texture(256, 128);
    struct Case {
        const char* name;
        Vector2 size;
        Vector2 uvMin, uvMax;
        bool fullSize;
    };
    // What matters is texels per pixel on each axis, taken from the uv span and the size on
    // screen. A quarter of the image spans 0.25 * 256 = 64 texels over 64 pixels, so it is full
    // size. The squeezed case has 128 texels over 40 pixels in height, and that one axis is enough
    // to refuse it. A mirrored uv span counts by its length.
    const Case cases[] = {
        {"texel for pixel", {256, 128}, {0, 0}, {1, 1}, true},
        {"a little smaller, as the speed dial", {227, 113}, {0, 0}, {1, 1}, true},
        {"enlarged", {512, 256}, {0, 0}, {1, 1}, true},
        {"half size", {128, 64}, {0, 0}, {1, 1}, false},
        {"an icon from a large image", {24, 24}, {0, 0}, {1, 1}, false},
        {"squeezed one way only", {256, 40}, {0, 0}, {1, 1}, false},
        {"a quarter of the image at its size", {64, 32}, {0.5f, 0.5f}, {0.75f, 0.75f}, true},
        {"mirrored at its size", {256, 128}, {1, 0}, {0, 1}, true},
    };
    for (const Case& c : cases) {
        UIDrawList list;
        UIQuad image;
        image.min = {10, 10};
        image.max = image.min + c.size;
        image.texture = &texture;
        image.uvMin = c.uvMin;
        image.uvMax = c.uvMax;
        list.Add(image);
        // The panel has the same rectangle and differs only in having no texture, which is enough
        // to start a second run.
        UIQuad panel = image;
        panel.texture = nullptr;
        list.Add(panel);
        std::vector<UIVertex> vertices;
        std::vector<UIBatch> batches;
        UIRenderer::Build(list, vertices, batches);
        ASSERT_EQ(batches.size(), 2u) << c.name;
        EXPECT_EQ(batches[0].fullSize, c.fullSize) << c.name;
        EXPECT_FALSE(batches[1].fullSize) << c.name << ": a plain panel reads no texture";
    }
    // Two copies of one image, one at full size and one shrunk, are two runs.
    UIDrawList list;
    UIQuad big;
    big.texture = &texture;
    big.min = {0, 0};
    big.max = {256, 128};
    // Drawn at 32 by 16, the copy steps over 8 texels a pixel. Texture and clip match the big one,
    // so only the full-size mark can keep the two runs apart.
    UIQuad small = big;
    small.max = {32, 16};
    list.Add(big);
    list.Add(small);
    std::vector<UIVertex> vertices;
    std::vector<UIBatch> batches;
    UIRenderer::Build(list, vertices, batches);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_TRUE(batches[0].fullSize);
    EXPECT_FALSE(batches[1].fullSize);
}

// The frame cache reuses last frame's geometry: whatever changed between two frames, what it gives must be
// exactly what building the new list from scratch gives.
TEST(UIGeometryTest, TheFrameCacheGivesWhatBuildingAfreshGives) {
    if (!Font::Get(false)) GTEST_SKIP() << "DejaVu Sans is not installed";
    auto label = [](const char* words, float x, float size = 18) {
        UIText text;
        text.text = words;
        text.min = {x, 100};
        text.max = {x + 200, 140};
        text.fontSize = size;
        text.color = Color::white;
        return text;
    };
    // Adds a rim and a shadow to a label, so the cache is also tried on text whose quads depend on
    // more than words and place.
    auto outlined = [&](const char* words, float x) {
        UIText text = label(words, x);
        text.outlineWidth = 1.5f;
        text.outlineColor = Color::black;
        text.shadowOffset = {1, -1};
        text.shadowColor = Color(0, 0, 0, 0.5f);
        return text;
    };
    // Fills the items directly, so each case can state its whole frame in one expression.
    auto list = [](std::initializer_list<UIDrawItem> items) {
        UIDrawList made;
        made.items = items;
        return made;
    };
    auto quad = [](float x) {
        UIQuad made;
        made.min = {x, 10};
        made.max = {x + 30, 40};
        return UIDrawItem{UIDrawItem::Kind::Quad, made, {}};
    };
    auto text = [](const UIText& made) { return UIDrawItem{UIDrawItem::Kind::Text, {}, made}; };
    // Three texts and two panels, with one text outlined. The cases below each change this frame
    // in one respect and state how many texts can keep their quads.
    const UIDrawList first =
        list({quad(0), text(label("LAP 1/3", 10)), text(outlined("00:12:34", 300)), quad(50), text(label("P1", 600))});
    // Texts are matched by content and not by position in the list, so swapped texts are both
    // reused. Everything that shapes the quads belongs to the match: a shift of one pixel or a
    // lost rim means building that text again. A kept text serves one text of the new frame, so
    // three copies of "P1" reuse one.
    struct Case {
        const char* name;
        UIDrawList next;
        bool changed;
        size_t reused;  // texts whose quads come from the first frame
    } cases[] = {
        {"the same frame again", first, false, 0},
        {"the timer ticks",
         list({quad(0), text(label("LAP 1/3", 10)), text(outlined("00:12:35", 300)), quad(50), text(label("P1", 600))}),
         true, 2},
        {"a panel moves",
         list({quad(5), text(label("LAP 1/3", 10)), text(outlined("00:12:34", 300)), quad(50), text(label("P1", 600))}),
         true, 3},
        {"a text moves by a pixel",
         list({quad(0), text(label("LAP 1/3", 11)), text(outlined("00:12:34", 300)), quad(50), text(label("P1", 600))}),
         true, 2},
        {"the same text twice", list({text(label("P1", 600)), text(label("P1", 600)), text(label("P1", 600))}), true,
         1},
        {"texts swap places", list({text(label("P1", 600)), quad(0), text(label("LAP 1/3", 10))}), true, 2},
        {"the same words, the rim gone",
         list({quad(0), text(label("LAP 1/3", 10)), text(label("00:12:34", 300)), quad(50), text(label("P1", 600))}),
         true, 2},
        {"everything gone", list({}), true, 0},
    };
    // Compares bytes, so even the smallest rounding difference between reused and fresh geometry
    // fails. The empty check comes first because an empty vector's data pointer may be null.
    auto same = [](const std::vector<UIVertex>& a, const std::vector<UIVertex>& b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(UIVertex)) == 0);
    };
    for (const Case& c : cases) {
        // Each case starts from its own cache; otherwise the reuse count would depend on the case
        // before it.
        UIRenderer::FrameCache cache;
        EXPECT_TRUE(cache.Update(first)) << c.name << ": a first frame is always built";
        EXPECT_EQ(cache.Update(c.next), c.changed) << c.name;
        // An unchanged frame returns before any text is looked up, so its count is expected to be
        // zero, not three.
        EXPECT_EQ(cache.reusedTexts(), c.changed ? c.reused : 0u) << c.name;
        std::vector<UIVertex> vertices;
        std::vector<UIBatch> batches;
        UIRenderer::Build(c.next, vertices, batches);
        EXPECT_TRUE(same(cache.vertices(), vertices)) << c.name;
        // Must stop the test on a mismatch, as the loop below indexes the cache's runs by the
        // fresh list's count.
        ASSERT_EQ(cache.batches().size(), batches.size()) << c.name;
        for (size_t k = 0; k < batches.size(); ++k) {
            const UIBatch &got = cache.batches()[k], &want = batches[k];
            EXPECT_TRUE(got.texture == want.texture && got.alphaOnly == want.alphaOnly &&
                        got.outlined == want.outlined && got.first == want.first && got.count == want.count &&
                        got.clip == want.clip)
                << c.name << ", run " << k;
        }
    }
}

// Items of one kind are drawn together when nothing between them overlaps; whatever overlaps keeps its order.
TEST(UIGeometryTest, RunsGatherItemsOfAKindWithoutChangingWhatCoversWhat) {
    if (!Font::Get(false)) GTEST_SKIP() << "DejaVu Sans is not installed";
    auto panel = [](float x, float y, float w, float h) {
        UIQuad made;
        made.min = {x, y};
        made.max = {x + w, y + h};
        return UIDrawItem{UIDrawItem::Kind::Quad, made, {}};
    };
    auto label = [](const char* words, float x, float y) {
        UIText made;
        made.text = words;
        made.min = {x, y};
        made.max = {x + 200, y + 28};
        made.fontSize = 16;
        return UIDrawItem{UIDrawItem::Kind::Text, {}, made};
    };
    // The number of draws shows how far items were gathered. Rows 30 apart and 28 high do not
    // touch, so the three panels go first and the three texts after them, in two draws. A panel
    // covering the text must wait for it, which makes three, while one at x 500 is clear of the
    // text and joins the first panel.
    struct Case {
        const char* name;
        std::vector<UIDrawItem> items;
        size_t draws;
    } cases[] = {
        {"rows of a panel and its text",
         {panel(0, 0, 200, 28), label("1 Ava", 0, 0), panel(0, 30, 200, 28), label("2 Ben", 0, 30),
          panel(0, 60, 200, 28), label("3 You", 0, 60)},
         2},
        {"a panel over a text over a panel", {panel(0, 0, 300, 40), label("LAP", 0, 0), panel(0, 0, 300, 40)}, 3},
        {"a panel beside a text between two panels",
         {panel(0, 0, 100, 40), label("LAP", 0, 0), panel(500, 0, 100, 40)},
         2},
        {"a text over a panel cannot join the text before the panel",
         {label("A", 0, 0), panel(300, 0, 50, 50), label("B", 310, 10)},
         3},
    };
    for (Case& c : cases) {
        UIDrawList list;
        for (size_t k = 0; k < c.items.size(); ++k) {  // each item's colour names it
            // Red holds the index plus one, so a vertex of zero red belongs to no item. This
            // leaves room for 255 items in a case.
            Color colour(Color32(static_cast<uint8_t>(k + 1), 0, 0, 255));
            (c.items[k].kind == UIDrawItem::Kind::Text ? c.items[k].text.color : c.items[k].quad.color) = colour;
            list.items.push_back(c.items[k]);
        }
        std::vector<UIVertex> vertices;
        std::vector<UIBatch> batches;
        UIRenderer::Build(list, vertices, batches);
        EXPECT_EQ(batches.size(), c.draws) << c.name;
        // Items that produce no vertices keep these starting values, and their inside-out box
        // overlaps nothing, so they drop out of the comparison below.
        std::vector<size_t> drawnAt(c.items.size(), SIZE_MAX);
        std::vector<Vector2> lo(c.items.size(), Vector2(1e9f, 1e9f)), hi(c.items.size(), Vector2(-1e9f, -1e9f));
        for (size_t v = 0; v < vertices.size(); ++v) {
            // Zero red wraps round to a huge unsigned value and fails the bounds check instead of
            // indexing the vectors.
            size_t k = vertices[v].color.r - 1u;
            ASSERT_LT(k, c.items.size()) << c.name;
            drawnAt[k] = std::min(drawnAt[k], v);
            lo[k] = Vector2::Min(lo[k], vertices[v].position);
            hi[k] = Vector2::Max(hi[k], vertices[v].position);
        }
        for (size_t i = 0; i < c.items.size(); ++i)
            for (size_t j = i + 1; j < c.items.size(); ++j) {
                // The boxes come from the vertices actually drawn, not from the items' rectangles,
                // which for text can be much larger than the glyphs. Boxes that merely touch do
                // not overlap.
                bool overlap = lo[i].x < hi[j].x && lo[j].x < hi[i].x && lo[i].y < hi[j].y && lo[j].y < hi[i].y;
                if (overlap) {
                    // Vertices are drawn in order, so the earlier item of an overlapping pair must
                    // come first or it would cover the later one.
                    EXPECT_LT(drawnAt[i], drawnAt[j]) << c.name << ": item " << i << " under item " << j;
                }
            }
    }
}

namespace {

// A clamped image, clear but for a square of opaque texels.
std::shared_ptr<Texture2D> Dot(int size, int x0, int y0, int side, bool mips = false) {
    // The square covers texels x0 to x0 + side - 1, and likewise in y. A side of zero sets no
    // texel and leaves the image clear all over.
    auto image = std::make_shared<Texture2D>(size, size, mips);
    image->wrapMode = TextureWrapMode::Clamp;
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x) image->SetPixel32(x, y, Color32(255, 255, 255, 255));
    // Without this the written texels would not count: the geometry follows the applied pixels.
    image->Apply();
    return image;
}

}  // namespace

// An image is cut down to where its texels can show, never less: every point within a texel of a texel that is
// not clear stays covered, whatever the image's size on screen and the way its uvs run.
TEST(UIGeometryTest, AnImageKeepsEveryPixelItsTexelsCanReach) {
    struct Case {
        const char* name;
        std::shared_ptr<Texture2D> image;
        Vector2 min, max, uvMin, uvMax;
        bool cut;
    };
    // The first image shows texels 4 to 6 across and 20 to 22 up, each 10 pixels wide when 32
    // texels span 320 pixels. In the last case uvs of 0.375 to 0.625 pick texels 12 to 19, exactly
    // the opaque square, so there is nothing to cut.
    const Case cases[] = {
        {"magnified", Dot(32, 4, 20, 3), {10, 10}, {330, 330}, {0, 0}, {1, 1}, true},
        {"about its size", Dot(32, 4, 20, 3), {10, 10}, {42, 42}, {0, 0}, {1, 1}, true},
        {"flipped both ways", Dot(32, 4, 20, 3), {10, 10}, {330, 170}, {1, 1}, {0, 0}, true},
        {"a part of it", Dot(32, 4, 20, 3), {10, 10}, {110, 210}, {0, 0.5f}, {0.5f, 1}, true},
        {"shrunk with its levels", Dot(64, 40, 8, 4, true), {0, 0}, {32, 32}, {0, 0}, {1, 1}, true},
        {"magnified with its levels", Dot(64, 40, 8, 4, true), {0, 0}, {640, 640}, {0, 0}, {1, 1}, true},
        {"not a power of two", Dot(48, 40, 2, 4), {0, 0}, {480, 480}, {0, 0}, {1, 1}, true},
        {"shown only up to the part that shows",
         Dot(32, 12, 12, 8),
         {0, 0},
         {32, 32},
         {0.375f, 0.375f},
         {0.625f, 0.625f},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIQuad quad;
        quad.min = c.min;
        quad.max = c.max;
        quad.uvMin = c.uvMin;
        quad.uvMax = c.uvMax;
        quad.texture = c.image.get();
        std::vector<UIVertex> cut;
        UIRenderer::AppendQuad(quad, cut);
        // The area of the uncut rectangle. A cut counts only if it saves more than a tenth of it.
        float rectangle = (c.max.x - c.min.x) * (c.max.y - c.min.y);
        if (c.cut)
            EXPECT_LT(Area(cut), rectangle * 0.9f);
        else
            EXPECT_EQ(cut.size(), 6u);
        // Every pixel centre whose uv lies within a texel of a shown texel is still drawn, with that uv.
        float w = static_cast<float>(c.image->width());
        int missed = 0, reached = 0;
        for (float y = c.min.y + 0.5f; y < c.max.y; y += 1)
            for (float x = c.min.x + 0.5f; x < c.max.x; x += 1) {
                // Maps a pixel centre to texels: in the magnified case x = 50.5 gives (50.5 - 10)
                // / 320 * 32 = 4.05, inside texel 4. With flipped uvs the span is negative and the
                // same formula runs backwards.
                float tu = (c.uvMin.x + (c.uvMax.x - c.uvMin.x) * (x - c.min.x) / (c.max.x - c.min.x)) * w;
                float tv = (c.uvMin.y + (c.uvMax.y - c.uvMin.y) * (y - c.min.y) / (c.max.y - c.min.y)) * w;
                bool nearShown = false;
                // Looks at the texel and its eight neighbours, since smooth filtering spreads a
                // shown texel into the clear ones beside it. Neighbours outside the image are
                // passed over.
                for (int ty = static_cast<int>(tv) - 1; ty <= static_cast<int>(tv) + 1 && !nearShown; ++ty)
                    for (int tx = static_cast<int>(tu) - 1; tx <= static_cast<int>(tu) + 1; ++tx)
                        if (tx >= 0 && ty >= 0 && tx < c.image->width() && ty < c.image->height() &&
                            c.image->GetPixel32(tx, ty).a > 0)
                            nearShown = true;
                if (!nearShown) continue;
                ++reached;
                if (!Covers(cut, {x, y})) ++missed;
            }
        // Without this, a case whose mapping reached no shown texel would pass having tested
        // nothing.
        EXPECT_GT(reached, 0);
        EXPECT_EQ(missed, 0);
        // The uvs still run across the rectangle as they did.
        for (const UIVertex& v : cut) {
            // A cut may move corners but must not stretch the picture, so each vertex has to carry
            // the uv that the full rectangle has at that place.
            float tx = (v.position.x - c.min.x) / (c.max.x - c.min.x),
                  ty = (v.position.y - c.min.y) / (c.max.y - c.min.y);
            EXPECT_NEAR(v.uv.x, c.uvMin.x + (c.uvMax.x - c.uvMin.x) * tx, 1e-4f);
            EXPECT_NEAR(v.uv.y, c.uvMin.y + (c.uvMax.y - c.uvMin.y) * ty, 1e-4f);
        }
    }
}

// Only a clamped image whose pixels are known is cut: the rest, and an image clear nowhere near its edges, keep
// the plain rectangle; an image clear all over draws nothing.
TEST(UIGeometryTest, ImagesThatCannotBeCutKeepTheirRectangle) {
    auto wrapped = Dot(32, 4, 20, 3);
    wrapped->wrapMode = TextureWrapMode::Repeat;
    auto mirrored = Dot(32, 4, 20, 3);
    mirrored->wrapMode = TextureWrapMode::Mirror;
    auto filtered = Dot(32, 4, 20, 3);
    filtered->anisoLevel = 4;
    auto full = Dot(32, 0, 0, 32);
    // Only the outermost texels are set, and at an alpha of just 10. Faint texels count as shown,
    // so the outline reaches all four sides and leaves nothing to trim.
    auto edges = std::make_shared<Texture2D>(32, 32, false);
    edges->wrapMode = TextureWrapMode::Clamp;
    for (int i = 0; i < 32; ++i) {
        edges->SetPixel32(i, 0, Color32(255, 0, 0, 10));
        edges->SetPixel32(0, i, Color32(255, 0, 0, 10));
        edges->SetPixel32(i, 31, Color32(255, 0, 0, 10));
        edges->SetPixel32(31, i, Color32(255, 0, 0, 10));
    }
    edges->Apply();
    auto clear = Dot(32, 0, 0, 0);
    struct Case {
        const char* name;
        const Texture* texture;
        size_t vertices;
    } cases[] = {{"repeating", wrapped.get(), 6},   {"mirrored", mirrored.get(), 6}, {"anisotropic", filtered.get(), 6},
                 {"opaque", full.get(), 6},         {"a frame", edges.get(), 6},     {"no image", nullptr, 6},
                 {"clear all over", clear.get(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIQuad quad;
        quad.min = {10, 10};
        quad.max = {330, 330};
        quad.texture = c.texture;
        std::vector<UIVertex> cut, plain;
        UIRenderer::AppendQuad(quad, cut);
        // With trimming off the same quad gives the plain rectangle to compare with. The switch is
        // static, and it is set back before the assertion so that a failure cannot leave it off
        // for later tests.
        UIRenderer::trimClearEdges = false;
        UIRenderer::AppendQuad(quad, plain);
        UIRenderer::trimClearEdges = true;
        ASSERT_EQ(cut.size(), c.vertices);
        // The image clear all over gives no vertices, so there is nothing to compare.
        if (c.vertices == 6) {
            EXPECT_EQ(std::memcmp(cut.data(), plain.data(), 6 * sizeof(UIVertex)), 0);
        }
    }
}

TEST(UIGeometryTest, AnImagesAlphaHullFollowsItsAppliedPixels) {
    auto image = Dot(16, 2, 3, 2);
    Texture2D::AlphaHull hull = image->alphaHull();
    ASSERT_FALSE(hull.empty);
    EXPECT_FLOAT_EQ(hull.minX, 2.5f);
    EXPECT_FLOAT_EQ(hull.maxX, 3.5f);
    EXPECT_FLOAT_EQ(hull.minY, 3.5f);
    EXPECT_FLOAT_EQ(hull.maxY, 4.5f);
    EXPECT_FLOAT_EQ(hull.minSum, 6);
    EXPECT_FLOAT_EQ(hull.maxDiff, 0);
    // Drawn from the pixels the GPU has: a change shows once applied.
    image->SetPixel32(12, 14, Color32(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(image->alphaHull().maxX, 3.5f);
    image->Apply();
    EXPECT_FLOAT_EQ(image->alphaHull().maxX, 12.5f);
    // The new texel's centre is (12.5, 14.5), which adds up to 27. Its alpha of 1 is enough to
    // widen the hull.
    EXPECT_FLOAT_EQ(image->alphaHull().maxSum, 27);
    image->Fill(Color32(0, 0, 0, 0));
    image->Apply();
    EXPECT_TRUE(image->alphaHull().empty);
}

// An image cut to its texels gives other geometry once its pixels change, though the list does not.
TEST(UIGeometryTest, TheFrameCacheBuildsAgainWhenAnImagesPixelsChange) {
    auto image = Dot(32, 4, 20, 3);
    UIQuad quad;
    quad.min = {10, 10};
    quad.max = {330, 330};
    quad.texture = image.get();
    UIDrawList list;
    list.Add(quad);
    UIRenderer::FrameCache cache;
    ASSERT_TRUE(cache.Update(list));
    EXPECT_FALSE(cache.Update(list));
    // This texel lies far from the square, so the earlier cut would leave it out.
    image->SetPixel32(30, 2, Color32(255, 255, 255, 255));
    image->Apply();
    // The list still holds the same quad and texture pointer, so comparing items alone would
    // wrongly report no change.
    ASSERT_TRUE(cache.Update(list));
    std::vector<UIVertex> vertices;
    std::vector<UIBatch> batches;
    UIRenderer::Build(list, vertices, batches);
    ASSERT_EQ(cache.vertices().size(), vertices.size());
    EXPECT_EQ(std::memcmp(cache.vertices().data(), vertices.data(), vertices.size() * sizeof(UIVertex)), 0);
    // The centre of texel (30, 2) at 10 pixels a texel: (315, 35).
    EXPECT_TRUE(Covers(cache.vertices(), {10 + 30.5f * 10, 10 + 2.5f * 10})) << "the new texel shows";
}

// A plain panel right under a picture (the minimap's frame) fills only the ring around it; the picture carries
// the panel's colour to blend over. Anything else keeps the panel whole.
TEST(UIGeometryTest, APanelUnderAPictureFillsOnlyTheRingAroundIt) {
    // Opaque throughout, so trimming does not shrink it and its drawn area equals its rectangle.
    auto picture = Dot(32, 0, 0, 32);
    auto panel = [](Vector2 min, Vector2 max) {
        UIQuad made;
        made.min = min;
        made.max = max;
        made.color = Color(0.05f, 0.05f, 0.06f, 0.75f);
        return UIDrawItem{UIDrawItem::Kind::Quad, made, {}};
    };
    auto image = [&](Vector2 min, Vector2 max, const Texture* texture) {
        UIQuad made;
        made.min = min;
        made.max = max;
        made.texture = texture;
        return UIDrawItem{UIDrawItem::Kind::Quad, made, {}};
    };
    // The panel is 200 a side and the picture 194, which leaves a ring 3 wide: 40000 - 37636 =
    // 2364.
    UIDrawItem frame = panel({20, 20}, {220, 220}), map = image({23, 23}, {217, 217}, picture.get());
    UIDrawItem clipped = map;
    clipped.quad.clipMax = {100, 100};
    UIDrawItem textured = frame;
    textured.quad.texture = picture.get();
    // It touches neither the panel nor the picture. Coming between them in the list is enough to
    // keep the panel whole.
    UIDrawItem between = panel({300, 300}, {310, 310});
    // The picture may reach the panel's edges but not pass them, because the panel's colour would
    // then be blended where no panel was. At equal size the ring has no area left.
    struct Case {
        const char* name;
        std::vector<UIDrawItem> items;
        bool underlaid;
    } cases[] = {
        {"a frame round a picture", {frame, map}, true},
        {"a picture as large as the panel", {frame, image({20, 20}, {220, 220}, picture.get())}, true},
        {"a picture against one side", {frame, image({20, 50}, {120, 220}, picture.get())}, true},
        {"a picture past the panel", {frame, image({10, 23}, {217, 217}, picture.get())}, false},
        {"a plain panel over a panel", {frame, image({23, 23}, {217, 217}, nullptr)}, false},
        {"a textured panel", {textured, map}, false},
        {"other clips", {frame, clipped}, false},
        {"something drawn between", {frame, between, map}, false},
        {"the picture first", {map, frame}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIDrawList list;
        list.items = c.items;
        std::vector<UIVertex> vertices;
        std::vector<UIBatch> batches;
        UIRenderer::Build(list, vertices, batches);
        float pictureArea = 0, panelArea = 0, drawnPanel = 0;
        bool underlaid = false;
        for (const UIDrawItem& item : c.items) {
            // The first item counts as the panel even when textured. The sums are used only for
            // underlaid cases, where the first item is the plain panel.
            float area = (item.quad.max.x - item.quad.min.x) * (item.quad.max.y - item.quad.min.y);
            (item.quad.texture && &item != &c.items.front() ? pictureArea : panelArea) += area;
        }
        for (const UIBatch& batch : batches) {
            std::vector<UIVertex> run(vertices.begin() + batch.first, vertices.begin() + batch.first + batch.count);
            if (batch.underlaid) {
                underlaid = true;
                EXPECT_EQ(batch.texture, picture.get());
                // The panel's colour travels in the outline field of the picture's vertices, and
                // every one of them must carry it.
                for (const UIVertex& v : run) EXPECT_EQ(v.outline, Color32(frame.quad.color));
            } else if (!batch.texture) {
                // Untextured runs are what remains of the panel, however many triangles the ring
                // was split into.
                drawnPanel += Area(run);
            }
        }
        EXPECT_EQ(underlaid, c.underlaid);
        if (c.underlaid) {
            EXPECT_NEAR(drawnPanel, panelArea - pictureArea, 0.5f);
        }
    }
}
