#include <gtest/gtest.h>

#include "platform/render/Font.h"
#include "platform/render/RenderSystem.h"
#include "support/EngineTest.h"

class FontTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!Font::Get(false) || !Font::Get(true)) GTEST_SKIP() << "DejaVu fonts are not installed";
    }
};

TEST_F(FontTest, MeasureGrowsWithTextAndSizeWithoutAGpu) {
    ASSERT_FALSE(RenderSystem::drawsPixels());
    Vector2 short20 = Font::Measure("Lap", 20);
    Vector2 long20 = Font::Measure("Lap 10/12", 20);
    Vector2 short40 = Font::Measure("Lap", 40);
    EXPECT_GT(short20.x, 0);
    EXPECT_GT(long20.x, short20.x);
    EXPECT_NEAR(long20.y, short20.y, 1e-3f);  // one line either way
    EXPECT_NEAR(short40.x / short20.x, 2.0f, 0.15f);
    EXPECT_NEAR(short40.y / short20.y, 2.0f, 0.15f);
    // DejaVu's line is about 1.16 em.
    EXPECT_NEAR(short20.y, 23.3f, 1.0f);
    EXPECT_GT(Font::Measure("Lap", 20, true).x, short20.x);
    EXPECT_EQ(Font::Measure("", 20).x, 0);
}

TEST_F(FontTest, LinesBreakAtNewlinesAndTheWidestLineCounts) {
    Vector2 one = Font::Measure("FINISH", 30);
    Vector2 two = Font::Measure("GO\nFINISH", 30);
    EXPECT_NEAR(two.x, one.x, 1e-3f);
    EXPECT_NEAR(two.y, 2 * one.y, 1e-3f);
    Font* font = Font::Get(false);
    std::vector<GlyphQuad> quads;
    std::vector<float> widths;
    font->Layout("GO\nFINISH", 30, quads, &widths);
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_LT(widths[0], widths[1]);
    ASSERT_EQ(quads.size(), 8u);
    EXPECT_EQ(quads[1].line, 0);
    EXPECT_EQ(quads[2].line, 1);
    EXPECT_LT(quads[2].max.y, quads[0].min.y);  // the second line is below the first
    for (const GlyphQuad& q : quads) {
        EXPECT_LT(q.uvMin.x, q.uvMax.x);
        EXPECT_LT(q.uvMin.y, q.uvMax.y);
    }
}

TEST_F(FontTest, Utf8DecodesAndBadBytesBecomeReplacementCharacters) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<uint32_t> codes;
    };
    const Case cases[] = {
        {"ascii", "Go!", {'G', 'o', '!'}},
        {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC}},
        {"four bytes", "\xF0\x9F\x8F\x81", {0x1F3C1}},
        {"lone continuation", "a\x80z", {'a', 0xFFFD, 'z'}},
        {"cut short", "x\xE2\x82", {'x', 0xFFFD, 0xFFFD}},
    };
    for (const Case& c : cases) EXPECT_EQ(Font::DecodeUtf8(c.text), c.codes) << c.name;
    // Accented text measures like any other and draws glyphs from the atlas.
    EXPECT_GT(Font::Measure("Caf\xC3\xA9", 20).x, Font::Measure("Caf", 20).x);
}

// A glyph with a rim or a shadow gets a cell of its own: its ink in red exactly where the plain glyph's ink is,
// the rim in green around it (at least half covering the pixels next to the ink), the ink again in blue at the
// shadow's offset, and a quad no larger than what shows of the three, and covering all of it.
TEST_F(FontTest, GlyphsWithARimOrShadowCarryThemInTheirOwnCell) {
    struct Case {
        const char* name;
        GlyphEffects effects;
        int rimPixels;  // at least this many pixels off the ink are at least half rim
    } cases[] = {
        {"rim", {2, {0, 0}}, 60},
        {"thin rim", {0.75f, {0, 0}}, 10},
        {"shadow down and right", {0, {2, -3}}, 0},
        {"shadow up and left, with a rim", {1.5f, {-1, 1}}, 40},
    };
    Font* font = Font::Get(true);
    const Texture2D& atlas = *font->atlas();
    auto texel = [&](const GlyphQuad& q, int x, int y) {  // x, y: pixels of the text block
        int ax = static_cast<int>(std::lround(q.uvMin.x * atlas.width())) + x - static_cast<int>(q.min.x);
        int ay = static_cast<int>(std::lround(q.uvMin.y * atlas.height())) + y - static_cast<int>(q.min.y);
        bool inside = x >= q.min.x && x < q.max.x && y >= q.min.y && y < q.max.y;
        return inside ? atlas.GetPixel32(ax, ay) : Color32(0, 0, 0, 0);
    };
    for (const Case& c : cases) {
        std::vector<GlyphQuad> plain, baked;
        font->Layout("O", 24, plain);
        font->Layout("O", 24, baked, nullptr, c.effects);
        ASSERT_EQ(plain.size(), 1u);
        ASSERT_EQ(baked.size(), 1u) << c.name;
        const GlyphQuad &p = plain[0], &b = baked[0];
        Vector2 shadow = c.effects.shadow;
        // Over everything the ink, its rim and its shadow could reach, so nothing that shows lies outside the quad.
        int reach = static_cast<int>(std::ceil(c.effects.outline + 1));
        int left = static_cast<int>(p.min.x) - reach + std::min(0, static_cast<int>(shadow.x));
        int right = static_cast<int>(p.max.x) + reach + std::max(0, static_cast<int>(shadow.x));
        int bottom = static_cast<int>(p.min.y) - reach + std::min(0, static_cast<int>(shadow.y));
        int top = static_cast<int>(p.max.y) + reach + std::max(0, static_cast<int>(shadow.y));
        int inkMismatch = 0, shadowMismatch = 0, rimBelowInk = 0, rimOutside = 0, rimFar = 0;
        for (int y = bottom; y < top; ++y)
            for (int x = left; x < right; ++x) {
                Color32 cell = texel(b, x, y);
                uint8_t ink = texel(p, x, y).a;
                inkMismatch += cell.r != ink;
                shadowMismatch += cell.b != texel(p, x - static_cast<int>(shadow.x), y - static_cast<int>(shadow.y)).a;
                rimBelowInk += c.effects.outline > 0 && cell.g < cell.r;
                rimOutside += ink == 0 && cell.g >= 128;
                // Farther from the ink than the rim reaches, plus the pixel its edge fades over.
                bool nearInk = false;
                for (int dy = -reach; dy <= reach && !nearInk; ++dy)
                    for (int dx = -reach; dx <= reach && !nearInk; ++dx) nearInk = texel(p, x + dx, y + dy).a > 0;
                rimFar += !nearInk && cell.g > 0;
            }
        int emptyRows = 0, emptyColumns = 0;  // of the quad's border: it is trimmed to what shows
        auto shows = [&](int x, int y) {
            Color32 cell = texel(b, x, y);
            return cell.r || cell.g || cell.b;
        };
        int bx0 = static_cast<int>(b.min.x), bx1 = static_cast<int>(b.max.x) - 1;
        int by0 = static_cast<int>(b.min.y), by1 = static_cast<int>(b.max.y) - 1;
        for (int y : {by0, by1}) {
            bool any = false;
            for (int x = bx0; x <= bx1; ++x) any = any || shows(x, y);
            emptyRows += !any;
        }
        for (int x : {bx0, bx1}) {
            bool any = false;
            for (int y = by0; y <= by1; ++y) any = any || shows(x, y);
            emptyColumns += !any;
        }
        EXPECT_EQ(emptyRows + emptyColumns, 0) << c.name;
        int litAround = 0;  // the atlas texels around the cell, read when the glyph is sampled between texels
        int ax0 = static_cast<int>(std::lround(b.uvMin.x * atlas.width())) - 1;
        int ay0 = static_cast<int>(std::lround(b.uvMin.y * atlas.height())) - 1;
        int ax1 = static_cast<int>(std::lround(b.uvMax.x * atlas.width()));
        int ay1 = static_cast<int>(std::lround(b.uvMax.y * atlas.height()));
        for (int x = ax0; x <= ax1; ++x)
            for (int y = ay0; y <= ay1; ++y) {
                if (x != ax0 && x != ax1 && y != ay0 && y != ay1) continue;
                Color32 t = atlas.GetPixel32(x, y);
                litAround += t.r || t.g || t.b || t.a;
            }
        EXPECT_EQ(litAround, 0) << c.name;
        EXPECT_EQ(inkMismatch, 0) << c.name << ": the ink stays where the plain glyph has it";
        EXPECT_EQ(shadowMismatch, 0) << c.name;
        EXPECT_EQ(rimBelowInk, 0) << c.name << ": the rim lies under all of the ink";
        EXPECT_EQ(rimFar, 0) << c.name;
        if (c.effects.outline > 0)
            EXPECT_GE(rimOutside, c.rimPixels) << c.name << ": a rim around the ink";
        else
            EXPECT_EQ(rimOutside, 0) << c.name << ": no rim asked for";
    }
    EXPECT_EQ(Font::Get(false)->atlas(), font->atlas()) << "both faces share one atlas";
}
