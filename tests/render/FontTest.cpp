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
