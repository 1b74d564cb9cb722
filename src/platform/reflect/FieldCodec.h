/*
 * Maps a field's C++ type to three operations, chosen at compile time: Read from JSON, Write to
 * JSON and Copy for cloning. Scalars check kind and range before they assign, while optionals,
 * vectors and records hand each part to the codec of its own type, so nesting works by recursion.
 * Readers report through the shared ReadContext and return false, which their callers pass
 * straight up. A reference by path is not filled in the same pass: its reader leaves a callback
 * with the context that sets the field later.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/core/Vector4.h"
#include "platform/json/JsonValue.h"
#include "platform/reflect/CloneContext.h"
#include "platform/reflect/ReadContext.h"
#include "platform/reflect/TypeInfo.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"

// How one field type is read from a data file, written to JSON and copied
// into a copy of its object. Every type a reflected field may have has one.
template <class T, class Enable = void>
struct FieldCodec;

// A plain data record: a struct with its own field table and no Object base.
template <class T>
concept ReflectedRecord = requires {
    T::TypeName;
}
&&!std::is_base_of_v<Object, T>;

// Reads every member of `value` into the fields of `type`. With
// context.strict an unknown member is an error; otherwise it is ignored.
bool ReadFields(const TypeInfo& type, void* object, const JsonValue& value, ReadContext& context,
                bool skipTypeMember = false);
// The table's accessors cast `object` back from void*, so pass an Object* for types based on
// Object and a plain T* for records; another base pointer could end up at a wrong address.
JsonValue WriteFields(const TypeInfo& type, const void* object);

namespace codec {

// The caller works out `ok`; this turns it into a message. `wanted` has to read well after
// "expected", as in "expected a string, found ...".
inline bool Expect(const JsonValue& value, bool ok, const char* wanted, ReadContext& context) {
    if (ok) return true;
    return context.Fail(std::string("expected ") + wanted + ", found " + JsonValue::KindName(value.kind()));
}

// Plain assignment, for types that hold no reference to another object. A type containing a Ref
// needs a Copy that passes the context on, or the copy keeps the original's targets.
template <class T>
void CopyValue(const T& from, T& to, CloneContext&) {
    to = from;
}

// Whether a whole number fits the integer type T. Converting one that does
// not is a wrap (4294967297 as 1) or undefined (1e30), so readers refuse it.
template <class T>
bool FitsInteger(const JsonValue& in) {
    using Limits = std::numeric_limits<T>;
    if (in.isInt()) {
        int64_t value = in.asInt();
        // Compares in 64 bits, before any narrowing. For an unsigned T the sign is tested first:
        // -1 cast to uint64_t is 18446744073709551615, which would pass for a 64-bit T.
        if constexpr (std::is_signed_v<T>)
            return value >= static_cast<int64_t>(Limits::min()) && value <= static_cast<int64_t>(Limits::max());
        else
            return value >= 0 && static_cast<uint64_t>(value) <= static_cast<uint64_t>(Limits::max());
    }
    // max + 1 is a power of two and exact as a double; max itself may round up.
    double value = in.asDouble();
    // Halving first keeps the sum inside T: for int32_t, 2147483647 / 2 + 1 is 1073741824, doubled
    // as a double to 2147483648. The end is exclusive, hence `<` below. For int64_t the maximum
    // itself would round up to 2^63, and `<=` would let 2^63 through to an undefined conversion.
    double end = 2.0 * static_cast<double>(Limits::max() / 2 + 1);
    return value >= static_cast<double>(Limits::min()) && value < end;
}

// `out` is written only on success. 2.5 fails as not whole, 300 for a uint8_t is whole but fails
// with "from 0 to 255", and 3.0 becomes 3. NaN fails the floor comparison because it equals
// nothing; infinity passes it and is refused by FitsInteger.
template <class T>
bool ReadInteger(T& out, const JsonValue& in, ReadContext& context) {
    bool whole = in.isInt() || (in.isNumber() && std::floor(in.asDouble()) == in.asDouble());
    if (!Expect(in, whole, "a whole number", context)) return false;
    if (!FitsInteger<T>(in))
        return context.Fail("expected a whole number from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                            std::to_string(std::numeric_limits<T>::max()) + ", found " + in.Dump());
    out = in.isInt() ? static_cast<T>(in.asInt()) : static_cast<T>(in.asDouble());
    return true;
}

// A double beyond the float range has no float; converting it is undefined.
inline bool FitsFloat(double value) {
    // NaN needs its own test, since the comparison is false for it although a float can hold it.
    // Infinity is refused, and so is 1e39, the float maximum being about 3.4e38.
    return std::isnan(value) || std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max());
}

}  // namespace codec

template <>
struct FieldCodec<bool> {
    static bool Read(bool& out, const JsonValue& in, ReadContext& context) {
        if (!codec::Expect(in, in.isBool(), "true or false", context)) return false;
        out = in.asBool();
        return true;
    }
    static JsonValue Write(bool value) { return value; }
    static void Copy(const bool& from, bool& to, CloneContext& context) { codec::CopyValue(from, to, context); }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool Read(T& out, const JsonValue& in, ReadContext& context) { return codec::ReadInteger(out, in, context); }
    static JsonValue Write(T value) { return static_cast<int64_t>(value); }
    static void Copy(const T& from, T& to, CloneContext& context) { codec::CopyValue(from, to, context); }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool Read(T& out, const JsonValue& in, ReadContext& context) {
        if (!codec::Expect(in, in.isNumber(), "a number", context)) return false;
        if constexpr (std::is_same_v<T, float>)
            if (!codec::FitsFloat(in.asDouble()))
                return context.Fail("expected a number within the float range, found " + in.Dump());
        out = static_cast<T>(in.asDouble());
        return true;
    }
    static JsonValue Write(T value) { return value; }
    static void Copy(const T& from, T& to, CloneContext& context) { codec::CopyValue(from, to, context); }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static bool Read(T& out, const JsonValue& in, ReadContext& context) {
        // Stricter than ReadInteger, which also takes a whole number stored as a double. The range
        // applied next is that of the underlying type, not of the declared enumerators: an enum
        // over uint8_t takes 0 to 255.
        if (!codec::Expect(in, in.isInt(), "a whole number", context)) return false;
        std::underlying_type_t<T> value{};
        if (!codec::ReadInteger(value, in, context)) return false;
        out = static_cast<T>(value);
        return true;
    }
    static JsonValue Write(T value) { return static_cast<int64_t>(value); }
    static void Copy(const T& from, T& to, CloneContext& context) { codec::CopyValue(from, to, context); }
};

template <>
struct FieldCodec<std::string> {
    static bool Read(std::string& out, const JsonValue& in, ReadContext& context) {
        // Has to come before the kind check, which would refuse null; here null means an empty
        // string.
        if (in.isNull()) {
            out.clear();
            return true;
        }
        if (!codec::Expect(in, in.isString(), "a string", context)) return false;
        out = in.asString();
        return true;
    }
    static JsonValue Write(const std::string& value) { return value; }
    static void Copy(const std::string& from, std::string& to, CloneContext& context) {
        codec::CopyValue(from, to, context);
    }
};

// A value that may be none, written as null.
template <class T>
struct FieldCodec<std::optional<T>> {
    static bool Read(std::optional<T>& out, const JsonValue& in, ReadContext& context) {
        // Null is handled here and does not reach T's own reader, so for an optional string it
        // means none, not an empty string. Other values are read into a local first, and a failed
        // read leaves `out` as it was.
        if (in.isNull()) {
            out.reset();
            return true;
        }
        T value{};
        if (!FieldCodec<T>::Read(value, in, context)) return false;
        out = std::move(value);
        return true;
    }
    static JsonValue Write(const std::optional<T>& value) {
        return value ? FieldCodec<T>::Write(*value) : JsonValue(nullptr);
    }
    static void Copy(const std::optional<T>& from, std::optional<T>& to, CloneContext& context) {
        if (!from) {
            to.reset();
            return;
        }
        T value{};
        FieldCodec<T>::Copy(*from, value, context);
        to = std::move(value);
    }
};

namespace codec {

// Vectors, quaternions and colours are arrays of numbers.
bool ReadNumbers(const JsonValue& in, float* out, size_t minCount, size_t maxCount, ReadContext& context);

}  // namespace codec

template <>
struct FieldCodec<Vector2> {
    static bool Read(Vector2& out, const JsonValue& in, ReadContext& context) {
        // ReadNumbers gets only the address of x, so the components must lie one after another in
        // the order the array lists them.
        return codec::ReadNumbers(in, &out.x, 2, 2, context);
    }
    static JsonValue Write(const Vector2& v);
    static void Copy(const Vector2& from, Vector2& to, CloneContext& context) { codec::CopyValue(from, to, context); }
};

template <>
struct FieldCodec<Vector3> {
    static bool Read(Vector3& out, const JsonValue& in, ReadContext& context) {
        return codec::ReadNumbers(in, &out.x, 3, 3, context);
    }
    static JsonValue Write(const Vector3& v);
    static void Copy(const Vector3& from, Vector3& to, CloneContext& context) { codec::CopyValue(from, to, context); }
};

template <>
struct FieldCodec<Vector4> {
    static bool Read(Vector4& out, const JsonValue& in, ReadContext& context) {
        return codec::ReadNumbers(in, &out.x, 4, 4, context);
    }
    static JsonValue Write(const Vector4& v);
    static void Copy(const Vector4& from, Vector4& to, CloneContext& context) { codec::CopyValue(from, to, context); }
};

// Three numbers are Euler angles in degrees; four are x, y, z, w.
template <>
struct FieldCodec<Quaternion> {
    static bool Read(Quaternion& out, const JsonValue& in, ReadContext& context);
    static JsonValue Write(const Quaternion& q);
    static void Copy(const Quaternion& from, Quaternion& to, CloneContext& context) {
        codec::CopyValue(from, to, context);
    }
};

// [r, g, b] or [r, g, b, a] from 0 to 1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
    static bool Read(Color& out, const JsonValue& in, ReadContext& context);
    static JsonValue Write(const Color& c);
    static void Copy(const Color& from, Color& to, CloneContext& context) { codec::CopyValue(from, to, context); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool Read(std::vector<T>& out, const JsonValue& in, ReadContext& context) {
        if (!codec::Expect(in, in.isArray(), "an array", context)) return false;
        // Read in place: a reference inside an element is resolved later
        // through its address, so the elements must not move.
        out.clear();
        out.resize(in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            ReadContext::Scope scope(context, i);
            // vector<bool> packs its elements into bits, and the proxy that out[i] returns cannot
            // bind to the bool& Read takes; hence the local.
            if constexpr (std::is_same_v<T, bool>) {
                bool item = false;
                if (!FieldCodec<bool>::Read(item, in[i], context)) return false;
                out[i] = item;
            } else if (!FieldCodec<T>::Read(out[i], in[i], context)) {
                return false;
            }
        }
        return true;
    }
    static JsonValue Write(const std::vector<T>& value) {
        JsonValue array = JsonValue::MakeArray();
        for (const auto& item : value) array.Push(FieldCodec<T>::Write(static_cast<const T&>(item)));
        return array;
    }
    static void Copy(const std::vector<T>& from, std::vector<T>& to, CloneContext& context) {
        to.clear();
        to.reserve(from.size());
        for (const auto& item : from) {
            // Goes element by element through T's codec, because assigning the whole vector would
            // bypass Remap for references inside the elements.
            T value{};
            FieldCodec<T>::Copy(static_cast<const T&>(item), value, context);
            to.push_back(std::move(value));
        }
    }
};

// A record is a JSON object of its fields.
template <ReflectedRecord T>
struct FieldCodec<T> {
    static bool Read(T& out, const JsonValue& in, ReadContext& context) {
        if (!codec::Expect(in, in.isObject(), "an object", context)) return false;
        return ReadFields(TypeOf<T>(), &out, in, context);
    }
    static JsonValue Write(const T& value) { return WriteFields(TypeOf<T>(), &value); }
    static void Copy(const T& from, T& to, CloneContext& context) {
        // Copies what the table lists, base types' fields first. A member that Reflect does not
        // declare keeps the value it already has in `to`.
        for (const FieldInfo* field : TypeOf<T>().AllFields()) field->copy(&from, &to, context);
    }
};

namespace codec {

// What a reference field holds once its path is found: the object itself,
// its transform, or its component of the field's type.
template <class T>
bool AssignTarget(Ref<T>& out, GameObject* target, ReadContext& context) {
    // `target` must not be null, as the transform and component branches dereference it. Types
    // other than GameObject and Transform are searched for on the object, and a missing one fails
    // the read by name.
    if constexpr (std::is_same_v<T, GameObject>) {
        out = target;
    } else if constexpr (std::is_same_v<T, Transform>) {
        out = target->transform();
    } else {
        T* component = target->GetComponent<T>();
        if (!component) return context.Fail("'" + target->name + "' has no " + std::string(T::TypeName));
        out = component;
    }
    return true;
}

}  // namespace codec

// null, {"ref": "Path/To/Object"} or {"prefab": "folder/name"}.
template <class T>
requires std::is_base_of_v<Object, T>
struct FieldCodec<Ref<T>> {
    static bool Read(Ref<T>& out, const JsonValue& in, ReadContext& context) {
        // Cleared first, so the field is null and not stale after a failure below, and while a
        // deferred path is still unresolved.
        out = nullptr;
        if (in.isNull()) return true;
        if (!codec::Expect(in, in.isObject(), "null, {\"ref\": path} or {\"prefab\": name}", context)) return false;
        // "ref" wins when "prefab" is present too. A "ref" that is not a string falls through to
        // the prefab test and then to the final Fail.
        if (const JsonValue* path = in.Find("ref"); path && path->isString()) {
            Ref<T>* slot = &out;
            // `slot` is the field's own address, held until the callback runs, so whatever
            // contains the field must not move or be destroyed before then.
            return context.DeferReference(path->asString(), [slot](GameObject* target, ReadContext& ctx) {
                return codec::AssignTarget(*slot, target, ctx);
            });
        }
        if (const JsonValue* prefab = in.Find("prefab"); prefab && prefab->isString()) {
            // Null returns false with no message of its own: LoadPrefab has to record the error,
            // as ReadContext's version does.
            GameObject* root = context.LoadPrefab(prefab->asString());
            return root ? codec::AssignTarget(out, root, context) : false;
        }
        return context.Fail("expected {\"ref\": path} or {\"prefab\": name}");
    }
    static JsonValue Write(const Ref<T>& value) {
        if (!value) return nullptr;
        JsonValue object = JsonValue::MakeObject();
        // Names the target by instance ID, not by path. Read takes only "ref" and "prefab", so it
        // does not accept this form.
        object.Set("instance", static_cast<int64_t>(value->GetInstanceID()));
        return object;
    }
    // The context chooses the object the copy points at; assigning `from` directly would tie the
    // copy to the original's target.
    static void Copy(const Ref<T>& from, Ref<T>& to, CloneContext& context) { to = context.Remap(from.get()); }
};
