#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// A JSON document as the engine passes it around: scene files, records,
// settings. Members keep their order, so written files read like the
// declarations they came from. Parsing is done by a library behind Parse().
class JsonValue {
public:
    enum class Kind { Null, Bool, Int, Float, String, Array, Object };
    using Array = std::vector<JsonValue>;
    using Member = std::pair<std::string, JsonValue>;
    using Members = std::vector<Member>;

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool value) : data_(value) {}
    JsonValue(int value) : data_(static_cast<int64_t>(value)) {}
    JsonValue(int64_t value) : data_(value) {}
    JsonValue(double value) : data_(value) {}
    // Floats are kept by their shortest text, so 0.1f is written as 0.1.
    JsonValue(float value);
    JsonValue(const char* value) : data_(std::string(value)) {}
    JsonValue(std::string value) : data_(std::move(value)) {}
    JsonValue(std::string_view value) : data_(std::string(value)) {}

    static JsonValue MakeArray() { return JsonValue(Array{}); }
    static JsonValue MakeObject() { return JsonValue(Members{}); }

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isNumber() const { return kind() == Kind::Int || kind() == Kind::Float; }
    bool isInt() const { return kind() == Kind::Int; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    bool asBool() const { return std::get<bool>(data_); }
    int64_t asInt() const;    // a float is truncated, and held to the int64 range (NaN as 0)
    double asDouble() const;  // an int widens
    const std::string& asString() const { return std::get<std::string>(data_); }
    const Array& items() const { return std::get<Array>(data_); }
    Array& items() { return std::get<Array>(data_); }
    const Members& members() const { return std::get<Members>(data_); }
    Members& members() { return std::get<Members>(data_); }

    size_t size() const;
    const JsonValue& operator[](size_t index) const { return items()[index]; }
    // The member of that name, or nullptr.
    const JsonValue* Find(std::string_view key) const;
    JsonValue* Find(std::string_view key);
    bool Has(std::string_view key) const { return Find(key) != nullptr; }
    // Adds or replaces a member, keeping the first position of the key.
    JsonValue& Set(std::string_view key, JsonValue value);
    void Push(JsonValue value) { items().push_back(std::move(value)); }

    // Short human name of the kind, for error texts: "a number", "an object".
    static const char* KindName(Kind kind);

    std::string Dump(int indent = -1) const;

    // Deeper documents are refused before they are built: every reader walks
    // them recursively, and a few thousand levels would overflow the stack.
    static constexpr size_t kMaxDepth = 256;

    struct ParseResult;
    static ParseResult Parse(std::string_view text);

    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    explicit JsonValue(Array value) : data_(std::move(value)) {}
    explicit JsonValue(Members value) : data_(std::move(value)) {}

    std::variant<std::nullptr_t, bool, int64_t, double, std::string, Array, Members> data_;
};

struct JsonValue::ParseResult {
    bool ok = false;
    JsonValue value;
    // Readable: the syntax error with its byte position, or "<json pointer>: <what>"
    // for a document that nests too deeply.
    std::string error;
    bool tooDeep = false;

    // The error as a file reader reports it after "<file>: ".
    std::string Message() const { return tooDeep ? error : "invalid JSON: " + error; }
};
