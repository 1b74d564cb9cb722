/*
 * Moves registered fields between C++ objects and JSON, guided by a TypeInfo instead of code for
 * each class. ReadFields and WriteFields walk the members and leave each value to its field's own
 * read or write function. For vectors, quaternions and colours those values are short arrays of
 * numbers, with ReadNumbers as the shared check. A failure goes to the context and comes back as
 * false, which ends the read.
 */
#include "platform/reflect/FieldCodec.h"

#include <cstdio>

// Fields the JSON does not mention keep their values. Reading is not undone on failure: members
// before the bad one are already stored. An unknown key is an error only in a strict context.
bool ReadFields(const TypeInfo& type, void* object, const JsonValue& value, ReadContext& context, bool skipTypeMember) {
    if (!codec::Expect(value, value.isObject(), "an object", context)) return false;
    for (const auto& [key, member] : value.members()) {
        if (skipTypeMember && key == "type") continue;
        // Opened before the lookup, so both an unknown field and a failed read are reported while
        // this key's scope is active.
        ReadContext::Scope scope(context, key);
        const FieldInfo* field = type.FindField(key);
        if (!field) {
            if (context.strict) return context.Fail("unknown field '" + key + "' of " + type.name);
            continue;
        }
        if (!field->read(object, member, context)) return false;
    }
    return true;
}

JsonValue WriteFields(const TypeInfo& type, const void* object) {
    JsonValue result = JsonValue::MakeObject();
    for (const FieldInfo* field : type.AllFields()) result.Set(field->name, field->write(object));
    return result;
}

namespace codec {

// The caller's array must hold maxCount floats. All items are checked before the first is stored,
// so a failure leaves it untouched, and a shorter array leaves the caller's defaults in the
// remaining places.
bool ReadNumbers(const JsonValue& in, float* out, size_t minCount, size_t maxCount, ReadContext& context) {
    bool fits = in.isArray() && in.size() >= minCount && in.size() <= maxCount;
    if (fits)
        for (const JsonValue& item : in.items()) fits = fits && item.isNumber() && FitsFloat(item.asDouble());
    if (!fits) {
        std::string wanted = minCount == maxCount ? std::to_string(minCount)
                                                  : std::to_string(minCount) + " or " + std::to_string(maxCount);
        return context.Fail("expected an array of " + wanted + " numbers");
    }
    for (size_t i = 0; i < in.size(); ++i) out[i] = static_cast<float>(in[i].asDouble());
    return true;
}

namespace {

JsonValue Numbers(std::initializer_list<float> values) {
    JsonValue array = JsonValue::MakeArray();
    for (float value : values) array.Push(JsonValue(value));
    return array;
}

}  // namespace
}  // namespace codec

JsonValue FieldCodec<Vector2>::Write(const Vector2& v) { return codec::Numbers({v.x, v.y}); }
JsonValue FieldCodec<Vector3>::Write(const Vector3& v) { return codec::Numbers({v.x, v.y, v.z}); }
JsonValue FieldCodec<Vector4>::Write(const Vector4& v) { return codec::Numbers({v.x, v.y, v.z, v.w}); }

// Three numbers are Euler angles and four are x, y, z, w. The four are normalised because only a
// unit quaternion is a pure rotation. Write always gives four, so its output is read back without
// an angle conversion.
bool FieldCodec<Quaternion>::Read(Quaternion& out, const JsonValue& in, ReadContext& context) {
    float values[4] = {0, 0, 0, 1};
    if (!codec::ReadNumbers(in, values, 3, 4, context)) return false;
    if (in.size() == 3)
        out = Quaternion::Euler(values[0], values[1], values[2]);
    else
        out = Quaternion(values[0], values[1], values[2], values[3]).normalized();
    return true;
}

JsonValue FieldCodec<Quaternion>::Write(const Quaternion& q) { return codec::Numbers({q.x, q.y, q.z, q.w}); }

bool FieldCodec<Color>::Read(Color& out, const JsonValue& in, ReadContext& context) {
    if (in.isString()) {
        const std::string& text = in.asString();
        unsigned r = 0, g = 0, b = 0, a = 255;
        int n = 0;
        // %2x also accepts a single digit, so the count from %n must equal the full length:
        // "#12345z" yields three numbers but stops at 6 and is refused.
        bool ok = (text.size() == 7 && std::sscanf(text.c_str(), "#%2x%2x%2x%n", &r, &g, &b, &n) == 3 && n == 7) ||
                  (text.size() == 9 && std::sscanf(text.c_str(), "#%2x%2x%2x%2x%n", &r, &g, &b, &a, &n) == 4 && n == 9);
        if (!ok) return context.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", found \"" + text + "\"");
        out = Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
        return true;
    }
    // With three numbers the alpha stays at 1, just as a six-digit string leaves it at 255.
    float values[4] = {0, 0, 0, 1};
    if (!codec::ReadNumbers(in, values, 3, 4, context)) return false;
    out = Color(values[0], values[1], values[2], values[3]);
    return true;
}

// A colour read from a string is written back as four numbers, not as a string.
JsonValue FieldCodec<Color>::Write(const Color& c) { return codec::Numbers({c.r, c.g, c.b, c.a}); }
