#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Numbers as the UI shows them: the format strings our text assets use ("N0", "00", "0.00", the default float
// text) and a composite Format on top. Always '.' and ',', whatever the C locale says.
//
// Rounding: the N forms round halves to even; the "0"-pattern forms ("{0:00}" of a float, Fixed, "{0:0.00}") round
// halves away from zero. Both work on the exact binary value, so 1.005 (really 1.00499999...) is "1.00" either
// way while 0.125 is "0.12" under N2 and "0.13" under Fixed. A result that rounds to zero never shows a minus
// sign ("0", "0.00"). Decimal counts are clamped to 0..100.
struct TextFormat {
    // Digit grouping, no decimals: 1234567 -> "1,234,567".
    static std::string N0(double value);
    // Digit grouping with decimals: N(1234.5, 2) -> "1,234.50".
    static std::string N(double value, int decimals);
    // At least `digits` digits, zero-padded: Pad(5, 2) -> "05", Pad(-5, 2) -> "-05".
    static std::string Pad(long value, int digits);
    // Exactly `decimals` decimals, no grouping: Fixed(3.14159, 2) -> "3.14".
    static std::string Fixed(double value, int decimals);
    // The shortest text that reads back as the same float: "88.5", "0.1", "1E-05", "1.5E+20", "-0", "NaN",
    // "Infinity". Scientific when the decimal exponent is below -4 or at least 15.
    static std::string Float(float value);
    // Same rules for doubles.
    static std::string Double(double value);

    // One Format argument, made implicitly from integers, bool, char, float, double and strings. It only views
    // string arguments, so it must not outlive the call.
    struct Arg {
        enum class Kind { Signed, Unsigned, Single, Double, Text, Boolean };

        Kind kind;
        int64_t integer = 0;
        uint64_t unsignedInteger = 0;
        double real = 0;
        std::string_view text;

        template <std::signed_integral T>
        Arg(T value) : kind(Kind::Signed), integer(value) {}
        template <std::unsigned_integral T>
        Arg(T value) : kind(Kind::Unsigned), unsignedInteger(value) {}
        Arg(bool value) : kind(Kind::Boolean), integer(value ? 1 : 0) {}
        // A character prints as itself, not as its code.
        Arg(const char& value) : kind(Kind::Text), text(&value, 1) {}
        Arg(float value) : kind(Kind::Single), real(value) {}
        Arg(double value) : kind(Kind::Double), real(value) {}
        Arg(long double value) : kind(Kind::Double), real(static_cast<double>(value)) {}
        Arg(const char* value) : kind(Kind::Text), text(value ? value : "") {}
        Arg(std::string_view value) : kind(Kind::Text), text(value) {}
        Arg(const std::string& value) : kind(Kind::Text), text(value) {}
    };

    // Composite formatting: "{index[,alignment][:format]}" with "{{" and "}}" for literal braces. Formats for
    // numbers: "0", "00", "0.00" (zero patterns), "N0"/"N2" (grouped), "F2" (fixed), "D3" (integers only).
    // Strings and bools ignore the format; floats print via Float, doubles via Double, bools as True/False.
    // A negative alignment pads on the right. A malformed pattern, an index without an argument or a format
    // that does not apply comes back as the pattern itself, untouched.
    template <typename... Args>
    static std::string Format(std::string_view pattern, const Args&... args) {
        return FormatList(pattern, {Arg(args)...});
    }
    static std::string FormatList(std::string_view pattern, std::initializer_list<Arg> args);
};
