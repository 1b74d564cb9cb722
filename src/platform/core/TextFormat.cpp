/*
 * Turns numbers and argument lists into text. Fixed-decimal output has two stages: RoundedDigits
 * or IntegerDigits yields unsigned digits, then Compose adds padding, commas and the sign.
 * Shortest is a separate path that lays out round-trip digits itself. FormatList walks a pattern
 * and hands each item to FormatItem, which picks the argument, has FormattedArg render it and pads
 * the result. Malformed input travels up as nullopt, and FormatList answers it with the whole
 * pattern. Calls share no mutable state.
 */
#include "platform/core/TextFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// Upper limit for decimals and zero-padded integer digits. Counts are clamped to it, but a longer
// zero pattern is rejected.
constexpr int kMaxDecimals = 100;

enum class Tie { ToEven, AwayFromZero };

int ClampDecimals(int decimals) { return std::clamp(decimals, 0, kMaxDecimals); }

// Text for NaN and the infinities, nullopt for finite values. Callers test this first because the
// digit code relies on a printed number with a point or an exponent.
std::optional<std::string> NonFinite(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    return std::nullopt;
}

// |value| rounded to `decimals` places, as "123" or "123.45". Works on the exact decimal expansion of the
// double, so a tie is a true tie of the binary value.
std::string RoundedDigits(double magnitude, int decimals, Tie tie) {
    int exponent = 0;
    // Splits magnitude into m * 2^exponent with m in [0.5, 1). For 0.125 the exponent is -2, so
    // exact becomes 55.
    std::frexp(magnitude, &exponent);
    // A double's lowest bit is 2^(exponent - 53), which takes that many decimals to print exactly.
    int exact = std::clamp(53 - exponent, 0, 1074);
    // One place more than is kept, at the least, so dropped is never empty and a '.' is printed
    // even when decimals is 0.
    int precision = std::max(exact, decimals + 1);
    // The largest double has 309 integer digits; 330 extra characters hold those and the point.
    std::string printed(static_cast<size_t>(precision) + 330, '\0');
    auto result =
        std::to_chars(printed.data(), printed.data() + printed.size(), magnitude, std::chars_format::fixed, precision);
    printed.resize(static_cast<size_t>(result.ptr - printed.data()));

    size_t point = printed.find('.');
    // The point is left out so that a carry can run straight across it.
    std::string digits = printed.substr(0, point) + printed.substr(point + 1, static_cast<size_t>(decimals));
    std::string_view dropped = std::string_view(printed).substr(point + 1 + static_cast<size_t>(decimals));
    bool up;
    if (tie == Tie::AwayFromZero || dropped[0] != '5') {
        up = dropped[0] >= '5';
    } else {
        // The first dropped digit is 5. A later nonzero digit means more than half; otherwise it
        // is a tie and an odd last digit goes up, so 2.5 gives 2 and 3.5 gives 4.
        bool beyondHalf = dropped.find_first_not_of('0', 1) != std::string_view::npos;
        up = beyondHalf || (digits.back() - '0') % 2 == 1;
    }
    if (up) {
        // Carry: 9.99 to one place keeps "99", which turns into "00", gains a leading 1 and ends
        // as "10.0".
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    // Counted from the end, so the point lands correctly even when a carry has added a digit.
    if (decimals > 0) digits.insert(digits.size() - static_cast<size_t>(decimals), 1, '.');
    return digits;
}

// Integers never pass through double, so values above 2^53 keep every digit; their decimals are
// plain zeros.
std::string IntegerDigits(uint64_t magnitude, int decimals) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    std::string digits(buffer, result.ptr);
    if (decimals > 0) {
        digits += '.';
        digits.append(static_cast<size_t>(decimals), '0');
    }
    return digits;
}

// Adds the sign, zero padding of the integer part and digit grouping to unsigned "123.45"-style digits.
std::string Compose(bool negative, std::string digits, int minIntegerDigits, bool group) {
    // Without a point find returns npos, which min turns into the full length.
    size_t integerLength = std::min(digits.find('.'), digits.size());
    if (static_cast<int>(integerLength) < minIntegerDigits) {
        size_t padding = static_cast<size_t>(minIntegerDigits) - integerLength;
        digits.insert(0, padding, '0');
        integerLength += padding;
    }
    if (group) {
        // Runs right to left so an insertion doesn't shift the positions still to come: 1234567
        // gets commas at 4, then at 1.
        for (size_t i = integerLength; i > 3; i -= 3) digits.insert(i - 3, 1, ',');
    }
    // Judged on the rounded digits, so -0.004 with two decimals loses its sign. The sign goes on
    // last and doesn't count toward minIntegerDigits.
    bool zero = digits.find_first_not_of("0.,") == std::string::npos;
    if (negative && !zero) digits.insert(digits.begin(), '-');
    return digits;
}

std::string NumberText(double value, int decimals, Tie tie, int minIntegerDigits, bool group) {
    if (auto special = NonFinite(value)) return *special;
    return Compose(std::signbit(value), RoundedDigits(std::fabs(value), decimals, tie), minIntegerDigits, group);
}

template <typename T>
std::string Shortest(T value) {
    // The cast serves this test alone. The digits come from value in its own type, as 0.1f widened
    // to double would print 0.10000000149011612.
    if (auto special = NonFinite(static_cast<double>(value))) return *special;
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view printed(buffer, static_cast<size_t>(result.ptr - buffer));
    bool negative = printed.front() == '-';
    if (negative) printed.remove_prefix(1);
    size_t e = printed.find('e');
    std::string digits;
    // "8.85e+01" becomes digits "885" and, below, exponent 1.
    for (char c : printed.substr(0, e))
        if (c != '.') digits += c;
    int exponent = std::atoi(std::string(printed.substr(e + 1)).c_str());

    std::string text = negative ? "-" : "";
    if (exponent < -4 || exponent >= 15) {
        text += digits[0];
        if (digits.size() > 1) {
            text += '.';
            text.append(digits, 1);
        }
        std::string power = std::to_string(std::abs(exponent));
        if (power.size() < 2) power.insert(0, 1, '0');
        text += exponent < 0 ? "E-" : "E+";
        text += power;
    } else if (exponent < 0) {
        text += "0.";
        // 0.00125 has digits "125" and exponent -3, so two zeros follow the point.
        text.append(static_cast<size_t>(-exponent - 1), '0');
        text += digits;
    } else {
        // Exponent 1 means two integer digits, so "885" gives 88.5. Missing digits become zeros:
        // "12" with exponent 3 gives 1200.
        size_t integerLength = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= integerLength) {
            text += digits;
            text.append(integerLength - digits.size(), '0');
        } else {
            text.append(digits, 0, integerLength);
            text += '.';
            text.append(digits, integerLength);
        }
    }
    return text;
}

// Parses a run of at most maxDigits decimal digits at the start of text.
std::optional<int> ParseCount(std::string_view text, size_t maxDigits) {
    // The whole of text must be digits; a sign or a space gives nullopt. The callers' limits of 3
    // and 4 digits keep value far from overflow.
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string DefaultText(const TextFormat::Arg& arg) {
    using Kind = TextFormat::Arg::Kind;
    switch (arg.kind) {
        case Kind::Signed:
            return std::to_string(arg.integer);
        case Kind::Unsigned:
            return std::to_string(arg.unsignedInteger);
        case Kind::Single:
            // real holds the float widened to double, so narrowing it restores the same value.
            return TextFormat::Float(static_cast<float>(arg.real));
        case Kind::Double:
            return TextFormat::Double(arg.real);
        case Kind::Boolean:
            return arg.integer ? "True" : "False";
        case Kind::Text:
            break;
    }
    return std::string(arg.text);
}

std::optional<std::string> FormattedArg(const TextFormat::Arg& arg, std::string_view format) {
    using Kind = TextFormat::Arg::Kind;
    if (format.empty() || arg.kind == Kind::Text || arg.kind == Kind::Boolean) return DefaultText(arg);
    bool isInteger = arg.kind == Kind::Signed || arg.kind == Kind::Unsigned;
    // An Unsigned argument leaves real at 0, so signbit is false for it.
    bool negative = arg.kind == Kind::Signed ? arg.integer < 0 : std::signbit(arg.real);
    // Negating as unsigned is well defined even for the lowest int64_t, which gives 2^63.
    uint64_t magnitude = arg.kind == Kind::Signed ? (arg.integer < 0 ? 0 - static_cast<uint64_t>(arg.integer)
                                                                     : static_cast<uint64_t>(arg.integer))
                                                  : arg.unsignedInteger;
    auto number = [&](int decimals, Tie tie, int minIntegerDigits, bool group) {
        if (isInteger) return Compose(negative, IntegerDigits(magnitude, decimals), minIntegerDigits, group);
        return NumberText(arg.real, decimals, tie, minIntegerDigits, group);
    };

    char letter = format[0];
    if (letter == 'N' || letter == 'n' || letter == 'F' || letter == 'f' || letter == 'D' || letter == 'd') {
        std::optional<int> count = format.size() == 1 ? std::optional<int>() : ParseCount(format.substr(1), 3);
        // Tells a bare letter, which takes the default count, from one with an unusable tail such
        // as "N1234".
        if (format.size() > 1 && !count) return std::nullopt;
        if (letter == 'N' || letter == 'n') return number(ClampDecimals(count.value_or(2)), Tie::ToEven, 1, true);
        if (letter == 'F' || letter == 'f')
            return number(ClampDecimals(count.value_or(2)), Tie::AwayFromZero, 1, false);
        if (!isInteger) return std::nullopt;
        return number(0, Tie::AwayFromZero, std::clamp(count.value_or(1), 1, kMaxDecimals), false);
    }

    // Zero patterns: "0", "00", "0.00", ...
    size_t point = format.find('.');
    // "0.00" asks for at least one integer digit and exactly two decimals.
    std::string_view integerPart = format.substr(0, point);
    std::string_view fractionPart = point == std::string_view::npos ? std::string_view() : format.substr(point + 1);
    auto allZeros = [](std::string_view part) { return part.find_first_not_of('0') == std::string_view::npos; };
    if (integerPart.empty() || !allZeros(integerPart) || !allZeros(fractionPart)) return std::nullopt;
    // Rejects "0.", whose empty fraction passes the all-zeros test.
    if (point != std::string_view::npos && fractionPart.empty()) return std::nullopt;
    if (integerPart.size() > kMaxDecimals || fractionPart.size() > kMaxDecimals) return std::nullopt;
    return number(static_cast<int>(fractionPart.size()), Tie::AwayFromZero, static_cast<int>(integerPart.size()),
                  false);
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so a two-byte letter counts
// once toward the alignment.
size_t CodePoints(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// One "{...}" item without its braces, or nothing when it is malformed.
std::optional<std::string> FormatItem(std::string_view item, std::initializer_list<TextFormat::Arg> args) {
    if (item.find('{') != std::string_view::npos) return std::nullopt;
    // "0,-8:N1" splits into index 0, alignment -8 and format "N1". The colon is found first, so a
    // comma after it belongs to the format.
    size_t colon = item.find(':');
    std::string_view format = colon == std::string_view::npos ? std::string_view() : item.substr(colon + 1);
    std::string_view head = item.substr(0, colon);
    size_t comma = head.find(',');
    std::optional<int> index = ParseCount(head.substr(0, comma), 4);
    if (!index || static_cast<size_t>(*index) >= args.size()) return std::nullopt;

    int alignment = 0;
    if (comma != std::string_view::npos) {
        std::string_view width = head.substr(comma + 1);
        bool left = !width.empty() && width[0] == '-';
        std::optional<int> count = ParseCount(left ? width.substr(1) : width, 4);
        if (!count) return std::nullopt;
        alignment = left ? -*count : *count;
    }

    std::optional<std::string> text = FormattedArg(args.begin()[*index], format);
    if (!text) return std::nullopt;
    size_t length = CodePoints(*text);
    size_t width = static_cast<size_t>(std::abs(alignment));
    // Text longer than the alignment is kept whole.
    if (length < width) {
        if (alignment > 0)
            text->insert(0, width - length, ' ');
        else
            text->append(width - length, ' ');
    }
    return text;
}

}  // namespace

std::string TextFormat::N0(double value) { return N(value, 0); }

std::string TextFormat::N(double value, int decimals) {
    return NumberText(value, ClampDecimals(decimals), Tie::ToEven, 1, true);
}

std::string TextFormat::Pad(long value, int digits) {
    // Stays in integers, and the unsigned negation also covers the lowest long.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return Compose(value < 0, IntegerDigits(magnitude, 0), std::clamp(digits, 1, kMaxDecimals), false);
}

std::string TextFormat::Fixed(double value, int decimals) {
    return NumberText(value, ClampDecimals(decimals), Tie::AwayFromZero, 1, false);
}

std::string TextFormat::Float(float value) { return Shortest(value); }

std::string TextFormat::Double(double value) { return Shortest(value); }

std::string TextFormat::FormatList(std::string_view pattern, std::initializer_list<Arg> args) {
    std::string text;
    size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        bool doubled = i + 1 < pattern.size() && pattern[i + 1] == c;
        if (c == '{' && !doubled) {
            // The item ends at the first '}', so a format can't contain one.
            size_t close = pattern.find('}', i + 1);
            if (close == std::string_view::npos) return std::string(pattern);
            std::optional<std::string> item = FormatItem(pattern.substr(i + 1, close - i - 1), args);
            // One bad item discards the text built so far.
            if (!item) return std::string(pattern);
            text += *item;
            i = close + 1;
        } else if (c == '}' && !doubled) {
            return std::string(pattern);
        } else {
            text += c;
            i += (c == '{' || c == '}') ? 2 : 1;
        }
    }
    return text;
}
