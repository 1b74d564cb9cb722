/*
 * Compares the text made from numbers and placeholder patterns with exact expected strings. The
 * tables build rows of actual and expected text and hand them to one helper, so a number is judged
 * by its printed form. The grouped and zero-padded tables fix two different tie rules, and the
 * pattern tests then show which of them a format code picks. A separate sweep parses float text
 * back to a number, which covers values that no table lists.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/core/TextFormat.h"

namespace {

// Both members are finished strings, so the formatter calls of a table have all run by the time
// the first comparison starts.
struct Case {
    std::string actual;
    std::string expected;
};

// EXPECT_EQ records a mismatch and goes on, so one wrong row does not hide the rows after it.
void ExpectAll(std::initializer_list<Case> cases) {
    int row = 0;
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << "row " << row++;
}

// NaN compares unequal even to itself. The tables avoid that because they compare the text "NaN",
// not the number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

TEST(TextFormatTest, GroupedNumbersRoundHalvesToEven) {
    ExpectAll({
        {TextFormat::N0(1234567), "1,234,567"},
        {TextFormat::N0(-1234), "-1,234"},
        {TextFormat::N0(0), "0"},
        {TextFormat::N0(999), "999"},
        {TextFormat::N0(1000), "1,000"},
        {TextFormat::N0(999.5), "1,000"},
        {TextFormat::N0(0.5), "0"},
        {TextFormat::N0(1.5), "2"},
        {TextFormat::N0(2.5), "2"},
        {TextFormat::N0(-2.5), "-2"},
        {TextFormat::N0(-0.4), "0"},  // no "-0"
        {TextFormat::N0(123456.49), "123,456"},
        {TextFormat::N0(1e21), "1,000,000,000,000,000,000,000"},
        {TextFormat::N(1234.5, 2), "1,234.50"},
        {TextFormat::N(0.125, 2), "0.12"},  // an exact binary tie goes to even
        {TextFormat::N(0.375, 2), "0.38"},
        {TextFormat::N(1.005, 2), "1.00"},  // really 1.00499999999999989...
        {TextFormat::N(-9999.999, 2), "-10,000.00"},
        {TextFormat::N(1234.5678, 1), "1,234.6"},
        {TextFormat::N(12, -3), "12"},
        {TextFormat::N0(kNaN), "NaN"},
        {TextFormat::N(-kInf, 2), "-Infinity"},
    });
}

// Pad's width counts digits and leaves out the sign, so -5 at width 2 becomes "-05", and longer
// numbers are not cut. LONG_MIN is here because its magnitude does not fit in a long; the expected
// text assumes a 64-bit long. Fixed puts in no group commas.
TEST(TextFormatTest, ZeroPatternsPadAndRoundHalvesAwayFromZero) {
    ExpectAll({
        {TextFormat::Pad(5, 2), "05"},
        {TextFormat::Pad(123, 2), "123"},
        {TextFormat::Pad(-5, 2), "-05"},
        {TextFormat::Pad(0, 3), "000"},
        {TextFormat::Pad(7, 0), "7"},
        {TextFormat::Pad(LONG_MIN, 1), "-9223372036854775808"},
        {TextFormat::Fixed(3.14159, 2), "3.14"},
        {TextFormat::Fixed(2.5, 0), "3"},  // ties away from zero, unlike N
        {TextFormat::Fixed(-2.5, 0), "-3"},
        {TextFormat::Fixed(0.125, 2), "0.13"},
        {TextFormat::Fixed(1.005, 2), "1.00"},  // below the tie in binary
        {TextFormat::Fixed(2.675, 2), "2.67"},
        {TextFormat::Fixed(9.9999, 2), "10.00"},
        {TextFormat::Fixed(-0.001, 2), "0.00"},
        {TextFormat::Fixed(1e-7, 3), "0.000"},
        {TextFormat::Fixed(123, 0), "123"},
        {TextFormat::Fixed(1234567.891, 1), "1234567.9"},
        {TextFormat::Fixed(0.1, 20), "0.10000000000000000555"},  // the exact binary value, not a short print
        {TextFormat::Fixed(kInf, 2), "Infinity"},
    });
}

// Plain notation covers 0.0001 up to below 1E+15, and values outside that take an exponent with a
// sign and at least two digits: 1e-5 gives "1E-05", 5e-324 gives "5E-324". Unlike N0 and Fixed,
// Float keeps the sign of negative zero.
TEST(TextFormatTest, FloatsUseTheShortestRoundTripText) {
    ExpectAll({
        {TextFormat::Float(88.5f), "88.5"},
        {TextFormat::Float(100), "100"},
        {TextFormat::Float(0.1f), "0.1"},
        {TextFormat::Float(-88.5f), "-88.5"},
        {TextFormat::Float(0.0001f), "0.0001"},
        {TextFormat::Float(0.00012345f), "0.00012345"},
        {TextFormat::Float(1e-5f), "1E-05"},
        {TextFormat::Float(1e14f), "100000000000000"},
        {TextFormat::Float(1e15f), "1E+15"},
        {TextFormat::Float(1e20f), "1E+20"},
        {TextFormat::Float(1.5e20f), "1.5E+20"},
        {TextFormat::Float(16777216.0f), "16777216"},
        {TextFormat::Float(std::numeric_limits<float>::max()), "3.4028235E+38"},
        {TextFormat::Float(0.0f), "0"},
        {TextFormat::Float(-0.0f), "-0"},
        {TextFormat::Float(std::numeric_limits<float>::quiet_NaN()), "NaN"},
        {TextFormat::Float(std::numeric_limits<float>::infinity()), "Infinity"},
        {TextFormat::Float(-std::numeric_limits<float>::infinity()), "-Infinity"},
        {TextFormat::Double(0.1), "0.1"},
        {TextFormat::Double(1.0 / 3.0), "0.3333333333333333"},
        {TextFormat::Double(123456789012345.0), "123456789012345"},
        {TextFormat::Double(1e15), "1E+15"},
        {TextFormat::Double(1e100), "1E+100"},
        {TextFormat::Double(5e-324), "5E-324"},
        {TextFormat::Double(-2.5e-7), "-2.5E-07"},
    });
}

// This is the promise behind the shortest text: however few digits are printed, parsing them must
// give the same value again.
TEST(TextFormatTest, FloatTextReadsBackExactly) {
    // A spread of bit patterns over the whole float range, normals and denormals alike.
    for (uint32_t bits = 1; bits < 0x7F800000u; bits += 0x00012345u) {
        // Setting the top bit negates the float, so each magnitude is tried with both signs. The
        // outer loop stops before 0x7F800000, the pattern of infinity, and so hands over finite
        // values; it makes about 28,700 steps.
        for (uint32_t sign : {0u, 0x80000000u}) {
            uint32_t pattern = bits | sign;
            float value;
            // Copying the bytes reinterprets the bits without breaking the aliasing rules, as a
            // pointer cast would.
            std::memcpy(&value, &pattern, sizeof value);
            std::string text = TextFormat::Float(value);
            // ASSERT ends the test at the first mismatch, since a broken formatter could otherwise
            // report tens of thousands of them.
            ASSERT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
        }
    }
    // The list holds the smallest denormal and 2^53 + 1, which a double cannot hold: the literal
    // is already 9007199254740992 when it reaches the formatter.
    for (double value : {0.1, 2.0 / 3.0, 1e300, 4.9406564584124654e-324, -123.456e-12, 9007199254740993.0})
        EXPECT_EQ(std::strtod(TextFormat::Double(value).c_str(), nullptr), value) << TextFormat::Double(value);
}

// Indexes may repeat or come out of order. In "{{{0}}}" the outer pairs turn into single braces
// around the filled value. A positive width pads on the left and a negative one on the right, and
// text longer than the width stays whole. N without a digit count means two decimals.
TEST(TextFormatTest, FormatFillsPlaceholders) {
    // A std::string argument sits beside the string literals so that both kinds are covered.
    std::string name = "Ayrton";
    ExpectAll({
        {TextFormat::Format("{0:00}:{1:00}:{2:00}", 1, 5, 9), "01:05:09"},
        {TextFormat::Format("{0} laps for {1}", 3, name), "3 laps for Ayrton"},
        {TextFormat::Format("{1}-{0}-{1}", "a", "b"), "b-a-b"},
        {TextFormat::Format("{0}", 88.5f), "88.5"},
        {TextFormat::Format("{0}", 0.1f), "0.1"},  // as a float, not widened to 0.100000001490116
        {TextFormat::Format("{0}", 2.5), "2.5"},
        {TextFormat::Format("{0} {1}", true, false), "True False"},
        {TextFormat::Format("{0}", 'P'), "P"},
        {TextFormat::Format("{0}", std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {TextFormat::Format("{0}", -7L), "-7"},
        {TextFormat::Format("{0:00}", 58.5f), "59"},  // floats are rounded to an integer, ties away from zero
        {TextFormat::Format("{0:00}", 7.4), "07"},
        {TextFormat::Format("{0:000}", -3), "-003"},
        {TextFormat::Format("{0:00}", 1234), "1234"},
        {TextFormat::Format("{1:0.00}", 1, 3.14159), "3.14"},
        {TextFormat::Format("{0:0.0}", 5), "5.0"},
        {TextFormat::Format("{0:N0}", 1234567), "1,234,567"},
        {TextFormat::Format("{0:N0}", 9007199254740993LL), "9,007,199,254,740,993"},  // not via double
        {TextFormat::Format("{0:N2}", 1234.5), "1,234.50"},
        {TextFormat::Format("{0:N}", 1234.5f), "1,234.50"},
        {TextFormat::Format("{0:F1}", 2.25), "2.3"},
        {TextFormat::Format("{0:D3}", 7), "007"},
        {TextFormat::Format("{0,5}|{1,-4}|", 42, "ab"), "   42|ab  |"},
        {TextFormat::Format("{0,3}", "long"), "long"},
        {TextFormat::Format("{{{0}}} {{}}", 5), "{5} {}"},
        {TextFormat::Format("{0:00}", "text"), "text"},  // strings ignore numeric formats
        {TextFormat::Format("no placeholders"), "no placeholders"},
    });
}

// One bad placeholder sends back the whole pattern, so the valid {0} in "{ {0}" and "{0}{" stays
// unfilled too.
TEST(TextFormatTest, MalformedPatternsComeBackLiterally) {
    const char* patterns[] = {"{0",     "0}",      "{x}",  "{}",    "{-1}", "{0:xyz}",
                              "{0:0.}", "{0:N2a}", "{0,}", "{ {0}", "a}b",  "{0}{"};
    // The argument 1.5 makes index 0 available, so what is refused here is the syntax and not a
    // missing value.
    for (const char* pattern : patterns) EXPECT_EQ(TextFormat::Format(pattern, 1.5), pattern);
    // Index 1 is well formed but one past the single argument. The next check does the same with
    // no arguments at all.
    EXPECT_EQ(TextFormat::Format("{1}", 1), "{1}");
    EXPECT_EQ(TextFormat::Format("{0}"), "{0}");
    EXPECT_EQ(TextFormat::Format("{0:D2}", 1.5f), "{0:D2}");  // D is for integers only
}
