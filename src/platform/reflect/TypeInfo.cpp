/*
 * Answers questions about finished type tables. Type tests and member lookups walk the base chain
 * from the derived end, while lookups by type name go through one registry shared by the whole
 * program. Two checks guard the use of a table: MethodArgFits before a method is called, and
 * FieldRange::Check before a ranged field is read.
 */
#include "platform/reflect/TypeInfo.h"

#include <map>
#include <sstream>

#include "platform/json/JsonValue.h"
#include "platform/reflect/ReadContext.h"

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* type = this; type; type = type->base)
        if (type == &other) return true;
    return false;
}

// The most derived type is searched first, so a field declared again there hides the base's field
// of that name; AllFields still lists both.
const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (const TypeInfo* type = this; type; type = type->base)
        for (const FieldInfo& field : type->fields)
            if (field.name == fieldName) return &field;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view methodName) const {
    for (const TypeInfo* type = this; type; type = type->base)
        for (const MethodInfo& method : type->methods)
            if (method.name == methodName) return &method;
    return nullptr;
}

// The pointers lead into the tables' own vectors, so adding a field afterwards could invalidate
// them.
std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const FieldInfo*> all;
    if (base) all = base->AllFields();
    for (const FieldInfo& field : fields) all.push_back(&field);
    return all;
}

namespace {

// A local static is built on first use, so types can be registered during static initialisation in
// any order. std::less<> lets Find search by string_view without making a string.
std::map<std::string, const TypeInfo*, std::less<>>& Registry() {
    static std::map<std::string, const TypeInfo*, std::less<>> registry;
    return registry;
}

}  // namespace

// A second type registered under the same name replaces the first.
void TypeRegistry::Register(const TypeInfo& type) { Registry()[type.name] = &type; }

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> all;
    for (auto& [name, type] : Registry()) all.push_back(type);
    return all;
}

bool MethodArgFits(const MethodInfo& method, const MethodArg& arg) {
    switch (method.arg) {
        case ArgKind::None:
            return std::holds_alternative<std::monostate>(arg);
        case ArgKind::Int:
            return std::holds_alternative<int>(arg);
        case ArgKind::Float:
            return std::holds_alternative<float>(arg) || std::holds_alternative<int>(arg);
        case ArgKind::Bool:
            return std::holds_alternative<bool>(arg);
        case ArgKind::String:
            return std::holds_alternative<std::string>(arg);
    }
    return false;
}

bool FieldRange::Check(const JsonValue& value, ReadContext& context) const {
    if (value.isArray()) {
        for (size_t i = 0; i < value.size(); ++i) {
            ReadContext::Scope scope(context, i);
            if (!Check(value[i], context)) return false;
        }
        return true;
    }
    // Other kinds are left to the field's own reader, which names what it expected.
    if (!value.isNumber()) return true;
    const double number = value.asDouble();
    // Written so that NaN fails. With 0 to 10 and unit "m", 12 gives "expected a number from 0 to
    // 10 m, found 12".
    if (number >= min && number <= max) return true;
    std::ostringstream text;
    if (whole) {
        text << "expected a whole number from " << static_cast<long long>(min) << " to " << static_cast<long long>(max);
    } else {
        text << "expected a number from " << min << " to " << max;
    }
    text << (unit.empty() ? "" : " ") << unit << ", found " << number;
    return context.Fail(text.str());
}
