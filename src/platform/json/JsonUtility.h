#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "platform/reflect/TypeBuilder.h"

template <class T>
struct JsonResult {
    bool ok = false;
    T value{};
    std::string error;  // readable: the parser's message, or the member that did not fit
};

// Records to JSON and back, by field name, through the type tables: one
// member per field in declared order; ints as numbers, flags as true/false,
// lists as arrays, strings as strings (an unset optional one as null).
// Reading ignores unknown members and leaves missing ones as they were.
class JsonUtility {
public:
    template <class T>
    static std::string ToJson(const T& record, bool prettyPrint = false) {
        return WriteFields(TypeOf<T>(), Address(record)).Dump(prettyPrint ? 4 : -1);
    }
    // Pretty-printed with `indent` spaces a level.
    template <class T>
    static std::string ToJsonIndented(const T& record, int indent) {
        return WriteFields(TypeOf<T>(), Address(record)).Dump(indent);
    }

    template <class T>
    static JsonResult<T> FromJson(std::string_view text) {
        JsonResult<T> result;
        result.ok = FromJsonOverwrite(text, result.value, &result.error);
        return result;
    }

    // Reads into an existing record; members absent from the text keep their values.
    template <class T>
    static bool FromJsonOverwrite(std::string_view text, T& record, std::string* error = nullptr) {
        return ReadRecord(TypeOf<T>(), Address(record), text, error);
    }

private:
    template <class T>
    static void* Address(T& record) {
        if constexpr (std::is_base_of_v<Object, T>)
            return static_cast<Object*>(&record);
        else
            return &record;
    }
    template <class T>
    static const void* Address(const T& record) {
        return Address(const_cast<T&>(record));
    }
    static bool ReadRecord(const TypeInfo& type, void* record, std::string_view text, std::string* error);
};
