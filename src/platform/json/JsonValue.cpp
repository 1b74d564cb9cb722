/*
 * Converts between JSON text and JsonValue trees, with nlohmann's ordered_json as parser and
 * writer. Parse first scans the brackets with TooDeepAt, which bounds the recursion of
 * FromLibrary, then lets the library parse and moves its tree over. Dump goes the other way
 * through ToLibrary. Object members are kept as a list in the order they were added, so lookups by
 * key are linear.
 */
#include "platform/json/JsonValue.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

JsonValue::JsonValue(float value) {
    // Round-trip through the shortest float text so the double we keep
    // prints as the float's own digits.
    char buffer[32];
    // 0.1f widened directly is 0.10000000149011612; its shortest text is "0.1", which reads back
    // as the double 0.1. If no text can be made, the plain widened value is kept.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    double wide = value;
    if (ec == std::errc()) std::from_chars(buffer, end, wide);
    data_ = wide;
}

// Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2; numbers out of range stop at
// the nearest limit. A value that is not a number makes std::get throw.
int64_t JsonValue::asInt() const {
    if (kind() != Kind::Float) return std::get<int64_t>(data_);
    double number = std::get<double>(data_);
    // Converting a double outside the int64 range is undefined; 2^63 itself is already outside.
    if (std::isnan(number)) return 0;
    if (number >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    // Strictly less, unlike the test above, because -2^63 itself fits in an int64.
    if (number < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(number);
}

// Integers beyond 2^53 may be rounded, as a double cannot hold them all.
double JsonValue::asDouble() const {
    if (kind() == Kind::Int) return static_cast<double>(std::get<int64_t>(data_));
    return std::get<double>(data_);
}

// Counts elements or members; a string gives 0, not its length.
size_t JsonValue::size() const {
    if (isArray()) return items().size();
    if (isObject()) return members().size();
    return 0;
}

// Null both for a missing key and for a value that is not an object. Adding members may move the
// list, so do not keep the pointer across a Set.
const JsonValue* JsonValue::Find(std::string_view key) const {
    if (!isObject()) return nullptr;
    for (const Member& member : members())
        if (member.first == key) return &member.second;
    return nullptr;
}

JsonValue* JsonValue::Find(std::string_view key) {
    // Casting const away is allowed here because this overload is called on a non-const object.
    return const_cast<JsonValue*>(static_cast<const JsonValue*>(this)->Find(key));
}

// An existing key keeps its place and gets the new value; a new one goes to the end. The returned
// reference may go stale when another member is added.
JsonValue& JsonValue::Set(std::string_view key, JsonValue value) {
    if (JsonValue* existing = Find(key)) {
        *existing = std::move(value);
        return *existing;
    }
    members().emplace_back(std::string(key), std::move(value));
    return members().back().second;
}

const char* JsonValue::KindName(Kind kind) {
    switch (kind) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return "a boolean";
        case Kind::Int:
            return "an integer";
        case Kind::Float:
            return "a number";
        case Kind::String:
            return "a string";
        case Kind::Array:
            return "an array";
        case Kind::Object:
            return "an object";
    }
    return "a value";
}

bool operator==(const JsonValue& a, const JsonValue& b) {
    // Lets the integer 1 equal the float 1.0, which are different kinds and would differ in the
    // comparison below.
    if (a.isNumber() && b.isNumber()) return a.asDouble() == b.asDouble();
    return a.data_ == b.data_;
}

namespace {

using Library = nlohmann::ordered_json;

// Copies the tree recursively and leaves the original as it was.
Library ToLibrary(const JsonValue& value) {
    switch (value.kind()) {
        case JsonValue::Kind::Null:
            return nullptr;
        case JsonValue::Kind::Bool:
            return value.asBool();
        case JsonValue::Kind::Int:
            return value.asInt();
        case JsonValue::Kind::Float: {
            double number = value.asDouble();
            // JSON has no infinities or NaN; the nearest honest text is null.
            if (!std::isfinite(number)) return nullptr;
            return number;
        }
        case JsonValue::Kind::String:
            return value.asString();
        case JsonValue::Kind::Array: {
            Library array = Library::array();
            for (const JsonValue& item : value.items()) array.push_back(ToLibrary(item));
            return array;
        }
        case JsonValue::Kind::Object: {
            Library object = Library::object();
            // Should a key occur twice in the list, it is written once, in its first place with
            // its last value.
            for (const auto& [key, member] : value.members()) object[key] = ToLibrary(member);
            return object;
        }
    }
    return nullptr;
}

// The parsed tree is given up as it is read: its strings move over instead of being copied, and an object's
// keys, unique in the parser's map already, go in without a search for an earlier one.
JsonValue FromLibrary(Library&& value) {
    switch (value.type()) {
        case Library::value_t::null:
            return nullptr;
        case Library::value_t::boolean:
            return value.get<bool>();
        // The parser uses this type for negative integers and number_unsigned for the others, so
        // both cases are needed for plain integers.
        case Library::value_t::number_integer:
            return value.get<int64_t>();
        case Library::value_t::number_unsigned: {
            // Above the int64 range it can only be kept as a number, never wrapped to a negative.
            uint64_t number = value.get<uint64_t>();
            // 9223372036854775807 stays an integer; 9223372036854775808 becomes a double.
            if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<double>(number);
            return static_cast<int64_t>(number);
        }
        case Library::value_t::number_float:
            return value.get<double>();
        case Library::value_t::string:
            return std::move(value.get_ref<std::string&>());
        case Library::value_t::array: {
            JsonValue array = JsonValue::MakeArray();
            array.items().reserve(value.size());
            for (Library& item : value) array.Push(FromLibrary(std::move(item)));
            return array;
        }
        case Library::value_t::object: {
            JsonValue object = JsonValue::MakeObject();
            object.members().reserve(value.size());
            for (auto it = value.begin(); it != value.end(); ++it)
                object.members().emplace_back(it.key(), FromLibrary(std::move(it.value())));
            return object;
        }
        default:
            return nullptr;
    }
}

// Where the text first opens a value nested deeper than `limit`, as a JSON pointer; nothing when it does not.
// Only brackets outside strings count; any other fault is left for the parser to report.
std::optional<std::string> TooDeepAt(std::string_view text, size_t limit) {
    // One open bracket. An object remembers the key read last and an array the index of its
    // current element, which together spell the path to the current place. `expectKey` tells a key
    // from a string value.
    struct Level {
        bool object;
        bool expectKey;
        size_t index;
        std::string key;
    };
    std::vector<Level> levels;
    bool inString = false;
    bool capturing = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '"') {
                inString = false;
                capturing = false;
                continue;
            }
            if (capturing) levels.back().key += c;
            // The character after a backslash is taken along unread, so an escaped quote does not
            // end the string. Keys keep their escapes as written.
            if (c == '\\' && i + 1 < text.size()) {
                ++i;
                if (capturing) levels.back().key += text[i];
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                // Only a string in key position is recorded; after the colon, strings are values
                // and are just skipped.
                capturing = !levels.empty() && levels.back().object && levels.back().expectKey;
                if (capturing) levels.back().key.clear();
                break;
            case ':':
                if (!levels.empty() && levels.back().object) levels.back().expectKey = false;
                break;
            case ',':
                if (!levels.empty()) {
                    if (levels.back().object)
                        levels.back().expectKey = true;
                    else
                        ++levels.back().index;
                }
                break;
            case '{':
            case '[':
                // Tested before the new level is added, so exactly `limit` levels may be open.
                // With a limit of 2, the text {"a":[5,[ stops at the third bracket and gives
                // "/a/1".
                if (levels.size() == limit) {
                    std::string pointer;
                    for (const Level& level : levels) {
                        pointer += '/';
                        if (!level.object) {
                            pointer += std::to_string(level.index);
                            continue;
                        }
                        for (char k : level.key) {
                            // JSON pointers reserve these two characters: the key a/b is written
                            // a~1b.
                            if (k == '~')
                                pointer += "~0";
                            else if (k == '/')
                                pointer += "~1";
                            else
                                pointer += k;
                        }
                    }
                    return pointer;
                }
                levels.push_back(Level{c == '{', true, 0, {}});
                break;
            case '}':
            case ']':
                // A closing bracket of the wrong kind, or one too many, is not judged here; the
                // parser will refuse the text.
                if (!levels.empty()) levels.pop_back();
                break;
            default:
                break;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string JsonValue::Dump(int indent) const {
    // Texts that are not valid UTF-8 (a player's typed name, say) are
    // replaced rather than refused, so a save never fails on them.
    return ToLibrary(*this).dump(indent, ' ', false, Library::error_handler_t::replace);
}

// Bad text does not throw: `ok` stays false and `error` holds the message. `tooDeep` sets excess
// nesting apart from the parser's own errors.
JsonValue::ParseResult JsonValue::Parse(std::string_view text) {
    ParseResult result;
    if (auto pointer = TooDeepAt(text, kMaxDepth)) {
        result.error = *pointer + ": nested deeper than " + std::to_string(kMaxDepth) + " levels";
        result.tooDeep = true;
        return result;
    }
    try {
        result.value = FromLibrary(Library::parse(text.begin(), text.end()));
        result.ok = true;
    } catch (const Library::exception& e) {
        result.error = e.what();
    }
    return result;
}
