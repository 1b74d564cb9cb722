#pragma once

#include <string>

#include "platform/reflect/FieldCodec.h"

// One entry of a drop-down list. In a scene file either {"text": "3 Laps"}
// or just "3 Laps".
struct DropdownOption {
    PITLANE_RECORD(DropdownOption)
    std::string text;
};

template <>
struct FieldCodec<DropdownOption> {
    static bool Read(DropdownOption& out, const JsonValue& in, ReadContext& context) {
        if (in.isString()) {
            out.text = in.asString();
            return true;
        }
        if (!codec::Expect(in, in.isObject(), "a string or an object", context)) return false;
        return ReadFields(TypeOf<DropdownOption>(), &out, in, context);
    }
    static JsonValue Write(const DropdownOption& option) { return option.text; }
    static void Copy(const DropdownOption& from, DropdownOption& to, CloneContext&) { to = from; }
};
