#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <variant>
#include <vector>

class Component;
class JsonValue;
class ReadContext;
class CloneContext;
class Routine;

// The one argument a method called by name may take.
using MethodArg = std::variant<std::monostate, int, float, bool, std::string>;

enum class ArgKind { None, Int, Float, Bool, String };

// The values a numeric field accepts, both ends included, and the unit error texts give them in.
struct FieldRange {
    double min = 0;
    double max = 0;
    std::string unit;    // "m", "degrees"; empty for plain numbers
    bool whole = false;  // the field holds whole numbers

    // True when `value` (a number, or an array of numbers such as a position) lies in the range; otherwise
    // fails the read at the offending number.
    bool Check(const JsonValue& value, ReadContext& context) const;
};

struct FieldInfo {
    std::string name;
    std::function<bool(void* object, const JsonValue& value, ReadContext& context)> read;
    std::function<JsonValue(const void* object)> write;
    std::function<void(const void* from, void* to, CloneContext& context)> copy;
    std::optional<FieldRange> range;
};

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    // Exactly one of these is set: plain methods are called, routines started.
    std::function<void(void* object, const MethodArg& arg)> call;
    std::function<Routine(void* object, const MethodArg& arg)> routine;
};

// What the engine knows of one type: its name, base, fields in declared
// order (base fields first) and its methods callable by name.
class TypeInfo {
public:
    std::string name;
    const TypeInfo* base = nullptr;
    std::vector<FieldInfo> fields;                       // this type's own, in declared order
    std::vector<MethodInfo> methods;                     // this type's own
    std::function<std::unique_ptr<Component>()> create;  // set for concrete components
    int executionOrder = 0;                              // lower runs first; ties keep creation order
    // Which per-frame callbacks a behaviour type overrides (Behaviour::FrameCallback bits):
    // the frame walks skip behaviours that would only run an empty body.
    unsigned frameCallbacks = 0;
    // Those of them whose whole work is for the picture: the frame walks leave them out while nothing
    // is drawn (a simulated race).
    unsigned drawingOnlyCallbacks = 0;
    const std::type_info* cppType = nullptr;  // the C++ type the table was built for

    bool IsA(const TypeInfo& other) const;
    const FieldInfo* FindField(std::string_view fieldName) const;
    const MethodInfo* FindMethod(std::string_view methodName) const;
    // Every field, base types' first.
    std::vector<const FieldInfo*> AllFields() const;
};

// Names of component and record types that scene files may use.
class TypeRegistry {
public:
    static void Register(const TypeInfo& type);
    static const TypeInfo* Find(std::string_view name);
    static std::vector<const TypeInfo*> All();
};

template <class T>
class TypeBuilder;

// Builds T's table once, from T::Reflect, the first time anyone asks.
template <class T>
const TypeInfo& TypeOf();

// Declares a reflected type inside its class body. The table itself comes
// from `static void Reflect(TypeBuilder<Type>&)`, defined in the source file.
#define PITLANE_OBJECT(Type, BaseType)             \
public:                                            \
    using Super = BaseType;                        \
    static constexpr const char* TypeName = #Type; \
    const TypeInfo& GetType() const override;      \
    static void Reflect(TypeBuilder<Type>& type);  \
                                                   \
private:

// In the type's source file, beside its Reflect().
#define PITLANE_DEFINE_TYPE(Type) \
    const TypeInfo& Type::GetType() const { return TypeOf<Type>(); }

// For plain data records (saved profile, configuration, table rows).
#define PITLANE_RECORD(Type)                       \
public:                                            \
    static constexpr const char* TypeName = #Type; \
    static void Reflect(TypeBuilder<Type>& type);

// Whether `arg` can be passed to `method` (an int passes for a float).
bool MethodArgFits(const MethodInfo& method, const MethodArg& arg);
