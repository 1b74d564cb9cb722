/*
 * Checks the generated textures from several sides: equal arguments give equal pixels, some
 * surfaces wrap without a visible step, and chosen spots carry the expected colour. It also covers
 * the texture class underneath, whose writes, version counter and painter callback decide when
 * pixels come into being. The last test reduces each generator's pixels to a hash and compares it
 * with a stored one, so a change the spot checks would miss still shows.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>

#include "platform/render/ProceduralTextures.h"

namespace {

// Sum of the three colour steps, from 0 to 765; alpha plays no part. The channels widen to int
// before the subtraction, so a negative step survives until abs.
int Distance(Color32 a, Color32 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Mean colour step across the wrap seam against the mean step between neighbours inside.
double SeamRatio(const Texture2D& t) {
    // Both sums run over the same rows, so their quotient equals the quotient of the means and
    // neither needs dividing by the height.
    double seam = 0, inside = 0;
    for (int y = 0; y < t.height(); ++y) {
        seam += Distance(t.GetPixel32(t.width() - 1, y), t.GetPixel32(0, y));
        inside += Distance(t.GetPixel32(t.width() / 2, y), t.GetPixel32(t.width() / 2 + 1, y));
    }
    // A flat image has no inside step at all; the floor of 1 keeps the division defined.
    return seam / std::max(inside, 1.0);
}

}  // namespace

TEST(ProceduralTexturesTest, TheSameArgumentsGiveTheSamePixelsAndSeedsVaryThem) {
    for (const char* name : {"Noise", "Asphalt", "Grass", "Dirt", "Sand", "CarPaint"}) {
        SCOPED_TRACE(name);
        auto a = ProceduralTextures::ByName(name, 64, 3), b = ProceduralTextures::ByName(name, 64, 3);
        // Only the seed differs from the two above, so a generator that ignored it would fail the
        // last check of the loop.
        auto other = ProceduralTextures::ByName(name, 64, 4);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->width(), 64);
        EXPECT_EQ(a->name, name);
        EXPECT_EQ(a->GetPixels32(), b->GetPixels32());
        EXPECT_NE(a->GetPixels32(), other->GetPixels32());
    }
    // An unknown name yields null and not some default texture, which is why callers of ByName
    // test the pointer.
    EXPECT_EQ(ProceduralTextures::ByName("Marble", 64, 1), nullptr);
}

TEST(ProceduralTexturesTest, NaturalSurfacesTileWithoutASeam) {
    for (const char* name : {"Noise", "Grass", "Dirt"}) {
        SCOPED_TRACE(name);
        auto texture = ProceduralTextures::ByName(name, 128, 9);
        // At 128 pixels this weighs the step from column 127 to column 0 against the one from 64
        // to 65. A ratio near 1 means the wrap looks like any other step; 2 leaves room for the
        // noise itself. Only the left and right edges are compared.
        EXPECT_LT(SeamRatio(*texture), 2.0);
    }
    // On a wrapped texture 0 and 1 are the same place, so the noise must agree there before any
    // rounding to bytes.
    EXPECT_NEAR(ProceduralTextures::TiledNoise(0, 0.3f, 4, 3, 1), ProceduralTextures::TiledNoise(1, 0.3f, 4, 3, 1),
                1e-5f);
}

TEST(ProceduralTexturesTest, PatternsHaveTheirColoursWhereTheyBelong) {
    auto kerb = ProceduralTextures::Kerb(64);
    // Blocks alternate along v: red then white.
    Color32 red = kerb->GetPixel32(40, 4), white = kerb->GetPixel32(40, 20);
    EXPECT_GT(red.r, 150);
    EXPECT_LT(red.g, 40);
    EXPECT_GT(white.g, 200);

    auto asphalt = ProceduralTextures::Asphalt(256, 1);
    // Column 64 is a quarter of the way across 256, on bare road; column 11 lies about 4% in, on
    // the painted edge.
    Color32 tarmac = asphalt->GetPixel32(64, 10), edgeLine = asphalt->GetPixel32(11, 10);
    EXPECT_LT(tarmac.r, 90);
    EXPECT_GT(edgeLine.r, 150);
    // The centre line is dashed: painted near v = 0, bare a quarter further on.
    EXPECT_GT(asphalt->GetPixel32(128, 10).r, 150);
    EXPECT_LT(asphalt->GetPixel32(128, 10 + 40).r, 90);

    auto checker = ProceduralTextures::Checker(32, Color::white, Color::black, 4);
    // Four cells over 32 pixels are 8 pixels each, so pixel 1 is in cell 0 and pixel 9 in cell 1.
    // Cell indices with an even sum take the first colour: (1, 1) and (9, 9) are white, (9, 1) is
    // black.
    EXPECT_EQ(checker->GetPixel32(1, 1), Color32(255, 255, 255, 255));
    EXPECT_EQ(checker->GetPixel32(9, 1), Color32(0, 0, 0, 255));
    EXPECT_EQ(checker->GetPixel32(9, 9), Color32(255, 255, 255, 255));

    auto gradient = ProceduralTextures::Gradient(16, Color::black, Color::white);
    EXPECT_LT(gradient->GetPixel32(3, 0).r, gradient->GetPixel32(3, 15).r);

    auto stripes = ProceduralTextures::Stripes(40, Color::red, Color::blue, 2, true);
    // Red has 255 in this channel and blue 0. Collecting the samples in a set demands that both
    // colours turn up and no blend does, without fixing which comes first.
    std::set<uint8_t> reds;
    for (int y = 0; y < 40; y += 10) reds.insert(stripes->GetPixel32(5, y).r);
    EXPECT_EQ(reds, (std::set<uint8_t>{0, 255}));

    auto dot = ProceduralTextures::SoftCircle(32);
    EXPECT_GT(dot->GetPixel32(16, 16).a, 200);
    EXPECT_EQ(dot->GetPixel32(0, 0).a, 0);
}

TEST(ProceduralTexturesTest, PixelAccessIsBoundedAndSetPixelsChecksTheCount) {
    Texture2D texture(4, 2);
    uint64_t version = texture.version();
    texture.SetPixel(1, 1, Color::red);
    texture.SetPixel(9, 9, Color::blue);  // outside: ignored
    EXPECT_EQ(texture.GetPixel32(1, 1), Color32(255, 0, 0, 255));
    // Column -5 becomes 0 and row 7 becomes 1, the last of two rows.
    EXPECT_EQ(texture.GetPixel32(-5, 7), texture.GetPixel32(0, 1));  // reads clamp to the edge
    // Writing pixels leaves the version alone; it moves on only with Apply, so several writes can
    // count as one change.
    EXPECT_EQ(texture.version(), version);
    texture.Apply();
    EXPECT_GT(texture.version(), version);
    // Three colours cannot cover 4 x 2 pixels, so the call must not paint the first three: pixel
    // (0, 0) reads as transparent black afterwards.
    texture.SetPixels(std::vector<Color>(3, Color::green));
    EXPECT_EQ(texture.GetPixel32(0, 0), Color32(0, 0, 0, 0));
    texture.SetPixels(std::vector<Color>(8, Color::green));
    EXPECT_EQ(texture.GetPixel32(3, 1), Color32(0, 255, 0, 255));
    // All neighbours are the same green, so the blend is 1 whatever the weights.
    EXPECT_NEAR(texture.GetPixelBilinear(0.5f, 0.5f).g, 1.0f, 1e-6f);
}

TEST(ProceduralTexturesTest, APaintedImageIsPaintedOnceWhenItsPixelsAreFirstUsed) {
    // What touches the pixels first, and whether the painter's own pixels must show afterwards.
    struct Case {
        const char* what;
        std::function<void(Texture2D&)> touch;
        bool painterRuns;
    };
    const Color32 red(255, 0, 0, 255), blue(0, 0, 255, 255);
    // Replacing, filling or resizing discards the old image, so running the painter would be
    // wasted. Setting one pixel keeps the other five, so the painter has to run first.
    const std::vector<Case> cases = {
        {"read one pixel", [](Texture2D& t) { (void)t.GetPixel32(0, 0); }, true},
        {"read them all", [](Texture2D& t) { (void)t.GetPixels(); }, true},
        {"sampled", [](Texture2D& t) { (void)t.GetPixelBilinear(0.3f, 0.6f); }, true},
        {"one pixel set", [&](Texture2D& t) { t.SetPixel32(1, 0, red); }, true},
        {"all replaced", [&](Texture2D& t) { t.SetPixels32(std::vector<Color32>(6, red)); }, false},
        {"filled", [&](Texture2D& t) { t.Fill(red); }, false},
        {"resized", [](Texture2D& t) { t.Resize(2, 2); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int painted = 0;
        Texture2D image(3, 2, [&painted, blue] {
            ++painted;
            return std::vector<Color32>(6, blue);
        });
        // The size is known from the constructor; asking for it must not set off the painter, as
        // the painted() check after it confirms.
        EXPECT_EQ(image.width(), 3);
        EXPECT_EQ(image.height(), 2);
        EXPECT_FALSE(image.painted());
        c.touch(image);
        EXPECT_TRUE(image.painted());
        EXPECT_EQ(painted, c.painterRuns ? 1 : 0);
        (void)image.GetPixels32();
        EXPECT_EQ(painted, c.painterRuns ? 1 : 0) << "painted at most once";
        // The resized case ends with 2 x 2 = 4 pixels, the others with 6.
        EXPECT_EQ(image.GetPixels32().size(), static_cast<size_t>(image.width()) * image.height());
        if (c.painterRuns) {
            // Pixel (2, 1) is one that no touch writes; the single-pixel case writes (1, 0).
            EXPECT_EQ(image.GetPixel32(2, 1), blue) << "the painter's pixels stay";
        }
    }
    Texture2D touched(3, 2, [blue] { return std::vector<Color32>(6, blue); });
    touched.SetPixel32(1, 0, red);
    EXPECT_EQ(touched.GetPixel32(1, 0), red) << "a pixel set before painting lands on the painted image";
    EXPECT_EQ(touched.GetPixel32(0, 0), blue);

    // The generators paint nothing until asked, then exactly what they always painted.
    auto asphalt = ProceduralTextures::Asphalt(32, 2);
    EXPECT_FALSE(asphalt->painted());
    EXPECT_EQ(asphalt->width(), 32);
    // This comparison reads the pixels and so is what paints the first texture; the check after it
    // depends on that.
    EXPECT_EQ(asphalt->GetPixels32(), ProceduralTextures::Asphalt(32, 2)->GetPixels32());
    EXPECT_TRUE(asphalt->painted());
}

namespace {

// Folds the bytes in r, g, b, a order, each by xor and then multiply, as FNV-1a does. Unsigned
// overflow wraps by definition, so the result is the same everywhere. The stored hashes hold only
// for this start value, multiplier and byte order.
uint64_t Fingerprint(const Texture2D& texture) {
    uint64_t hash = 1469598103934665603ull;
    for (const Color32& p : texture.GetPixels32())
        for (uint8_t byte : {p.r, p.g, p.b, p.a}) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

}  // namespace

// Whenever a texture is painted, it must come out pixel for pixel as the game has always drawn it; a
// deliberate change to a generator updates its line.
TEST(ProceduralTexturesTest, EveryGeneratorKeepsItsPixels) {
    const std::vector<std::pair<const char*, uint64_t>> expected = {
        {"Noise", 14711535562990837877ull},    {"Stripes", 2307064470580050819ull},
        {"Checker", 9951527073779039107ull},   {"Gradient", 16472473944500196995ull},
        {"Asphalt", 11980809038662689716ull},  {"Kerb", 16869441316136943491ull},
        {"Grass", 4516632776358755926ull},     {"Dirt", 894665968903561417ull},
        {"Sand", 17081113013554840185ull},     {"BarrierStripes", 140439372311982979ull},
        {"CarPaint", 12863581877147124854ull}, {"SoftCircle", 3581746272406481091ull},
        {"Disc", 11996331922812131811ull}};
    for (const auto& [name, hash] : expected) {
        // The stored hashes belong to size 96 and seed 5; changing either invalidates the whole
        // table.
        auto texture = ProceduralTextures::ByName(name, 96, 5);
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_EQ(Fingerprint(*texture), hash) << name;
    }
    // ByName is given no colour here, so the tinted variant needs a direct call and its own hash.
    EXPECT_EQ(Fingerprint(*ProceduralTextures::CarPaint(64, 9, Color(0.8f, 0.1f, 0.2f, 1))), 15559775843351827830ull)
        << "tinted paint";
}
