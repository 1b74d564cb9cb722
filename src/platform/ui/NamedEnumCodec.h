#pragma once

#include <string>
#include <utility>

#include "platform/reflect/FieldCodec.h"

// The names an enumeration is written with in scene files. Specialise it
// with `static constexpr std::pair<E, const char*> names[] = {...};`.
template <class E>
struct EnumNames;

// An enumeration read by name ("MiddleCenter") or by number, written by name.
// Use as `template <> struct FieldCodec<E> : NamedEnumCodec<E> {};`.
template <class E>
struct NamedEnumCodec {
    static bool Read(E& out, const JsonValue& in, ReadContext& context) {
        if (in.isInt()) {
            for (const auto& [value, name] : EnumNames<E>::names)
                if (static_cast<int64_t>(value) == in.asInt()) {
                    out = value;
                    return true;
                }
            return context.Fail("no value " + std::to_string(in.asInt()) + "; expected " + Choices());
        }
        if (in.isString()) {
            for (const auto& [value, name] : EnumNames<E>::names)
                if (in.asString() == name) {
                    out = value;
                    return true;
                }
            return context.Fail("unknown value '" + in.asString() + "'; expected " + Choices());
        }
        return context.Fail(std::string("expected a name or a number, found ") + JsonValue::KindName(in.kind()));
    }
    static JsonValue Write(E value) {
        for (const auto& [candidate, name] : EnumNames<E>::names)
            if (candidate == value) return name;
        return static_cast<int64_t>(value);
    }
    static void Copy(const E& from, E& to, CloneContext&) { to = from; }

private:
    static std::string Choices() {
        std::string list;
        for (const auto& [value, name] : EnumNames<E>::names) list += (list.empty() ? "" : ", ") + std::string(name);
        return list;
    }
};
