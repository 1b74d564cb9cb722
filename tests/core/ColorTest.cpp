/*
 * Pins down float colour arithmetic, then the conversion to bytes and back.
 */
#include <gtest/gtest.h>

#include "platform/core/Color.h"
#include "platform/core/Color32.h"

TEST(ColorTest, ArithmeticAndLerp) {
    // Alpha is added like the other channels and nothing is clamped, hence 2.
    EXPECT_EQ(Color::red + Color::green, Color(1, 1, 0, 2));
    EXPECT_EQ(Color::white * Color::red, Color::red);
    EXPECT_EQ(Color::white * 0.5f, Color(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(0.5f * Color::white, Color::white / 2);
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, 0.5f), Color::gray);
    // Lerp holds the factor 4 to 1, while LerpUnclamped below runs on past gray: 0 + 0.5 * 2 = 1.
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, 4), Color::white);
    EXPECT_EQ(Color::LerpUnclamped(Color::black, Color::gray, 2), Color::white);
    EXPECT_EQ(Color::gray, Color::grey);
    EXPECT_EQ(Color::clear.a, 0);
    EXPECT_EQ(Color().a, 0);
    EXPECT_NE(Color::cyan, Color::magenta);

    Color c = Color::red;
    c += Color(0, 0.25f, 0, 0);
    c *= 2;
    EXPECT_EQ(c, Color(2, 0.5f, 0, 2));
    EXPECT_EQ(c[1], 0.5f);
    EXPECT_EQ(Color(1, 0.5f, 0.25f, 1).ToString(), "RGBA(1.000, 0.500, 0.250, 1.000)");
}

TEST(ColorTest, ConvertsToBytesByRoundingAndClamping) {
    struct Case {
        float channel;
        int expected;
    };
    // Halves round up: 0.5 * 255 = 127.5 gives 128 and 0.1 * 255 = 25.5 gives 26. Values outside 0
    // to 1 end at 0 or 255.
    const Case cases[] = {
        {0, 0}, {1, 255}, {0.5f, 128}, {0.2f, 51}, {0.1f, 26}, {0.99f, 252}, {1.7f, 255}, {-0.3f, 0},
    };
    for (const Case& c : cases) {
        Color32 bytes(Color(c.channel, 0, 0, 1));
        EXPECT_EQ(bytes.r, c.expected) << c.channel;
        EXPECT_EQ(bytes.a, 255);
    }
    for (int value = 0; value < 256; ++value) {
        uint8_t v = static_cast<uint8_t>(value);
        // Green runs against the other channels, so a mix-up with green shows.
        Color32 original(v, static_cast<uint8_t>(255 - v), v, v);
        EXPECT_EQ(Color32(Color(original)), original) << value;
    }
    EXPECT_EQ(Color(Color32(255, 0, 51, 255)), Color(1, 0, 0.2f, 1));
    EXPECT_EQ(Color32::Lerp(Color32(0, 0, 0, 0), Color32(255, 255, 255, 255), 0.5f), Color32(128, 128, 128, 128));
    EXPECT_EQ(Color32(255, 128, 0, 255).ToString(), "RGBA(255, 128, 0, 255)");
}
