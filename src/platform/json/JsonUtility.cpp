/*
 * Parses JSON text and fills a record through its type table, reporting the first failure as
 * readable text.
 */
#include "platform/json/JsonUtility.h"

bool JsonUtility::ReadRecord(const TypeInfo& type, void* record, std::string_view text, std::string* error) {
    auto parsed = JsonValue::Parse(text);
    if (!parsed.ok) {
        if (error) *error = parsed.Message();
        return false;
    }
    if (!parsed.value.isObject()) {
        // For the text [1] this says "expected a JSON object, found an array".
        if (error) *error = "expected a JSON object, found " + std::string(JsonValue::KindName(parsed.value.kind()));
        return false;
    }
    ReadContext context(type.name);
    context.strict = false;
    if (!ReadFields(type, record, parsed.value, context)) {
        if (error) *error = context.error();
        return false;
    }
    return true;
}
