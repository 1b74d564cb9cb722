/*
 * Builds the reflection table of a type: TypeOf runs T::Reflect once, and the TypeBuilder passed
 * to it turns member pointers into type-erased functions stored in a TypeInfo. Those functions
 * take objects as void* and restore the type through Cast; field values then go through FieldCodec
 * and method arguments through ArgTraits. Range acts on the field added last, so the order of
 * chained calls matters. A base type's table is finished before the derived one, which points to
 * it and starts from its execution order.
 */
#pragma once

#include <string>
#include <type_traits>

#include "platform/reflect/FieldCodec.h"
#include "platform/reflect/TypeInfo.h"
#include "platform/scene/Routine.h"

class Component;

namespace reflect_detail {

// Field tables take objects as void*: an Object* for objects (so any
// inheritance layout casts correctly), a plain T* for records.
template <class T>
T* Cast(void* object) {
    // A void* must be cast back to the type it was made from. With several bases the Object part
    // may lie at another address than the start of T, and a direct cast to T* would then be off.
    if constexpr (std::is_base_of_v<Object, T>)
        return static_cast<T*>(static_cast<Object*>(object));
    else
        return static_cast<T*>(object);
}
template <class T>
const T* Cast(const void* object) {
    return Cast<T>(const_cast<void*>(object));
}

// Has no body, so a method whose argument type lacks a specialisation below does not compile.
// Check an argument with MethodArgFits before Get: std::get throws std::bad_variant_access when
// the variant holds another alternative.
template <class A>
struct ArgTraits;
template <>
struct ArgTraits<void> {
    static constexpr ArgKind kind = ArgKind::None;
};
template <>
struct ArgTraits<int> {
    static constexpr ArgKind kind = ArgKind::Int;
    static int Get(const MethodArg& arg) { return std::get<int>(arg); }
};
template <>
struct ArgTraits<float> {
    static constexpr ArgKind kind = ArgKind::Float;
    static float Get(const MethodArg& arg) {
        // Matches MethodArgFits, which lets an int pass for a float: 3 arrives as 3.0f.
        if (auto* whole = std::get_if<int>(&arg)) return static_cast<float>(*whole);
        return std::get<float>(arg);
    }
};
template <>
struct ArgTraits<bool> {
    static constexpr ArgKind kind = ArgKind::Bool;
    static bool Get(const MethodArg& arg) { return std::get<bool>(arg); }
};
template <>
struct ArgTraits<std::string> {
    static constexpr ArgKind kind = ArgKind::String;
    static const std::string& Get(const MethodArg& arg) { return std::get<std::string>(arg); }
};

}  // namespace reflect_detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F>
    TypeBuilder& Field(std::string name, F T::*member) {
        using reflect_detail::Cast;
        info_.fields.push_back(
            FieldInfo{std::move(name),
                      [member](void* object, const JsonValue& value, ReadContext& context) {
                          return FieldCodec<F>::Read(Cast<T>(object)->*member, value, context);
                      },
                      [member](const void* object) { return FieldCodec<F>::Write(Cast<T>(object)->*member); },
                      [member](const void* from, void* to, CloneContext& context) {
                          FieldCodec<F>::Copy(Cast<T>(from)->*member, Cast<T>(to)->*member, context);
                      },
                      std::nullopt});
        // Kept for Range, which sees only the type-erased FieldInfo. For a vector of ints this is
        // false, since F is the vector.
        lastFieldWhole_ = std::is_integral_v<F>;
        return *this;
    }

    // Declares the range the field last added accepts from data files (numbers, or each number of an
    // array); a value outside it fails the read with "expected a number from <min> to <max> <unit>".
    TypeBuilder& Range(double min, double max, std::string unit = {}) {
        // Needs a Field or Property call before it: back() on an empty list is undefined.
        FieldInfo& field = info_.fields.back();
        field.range = FieldRange{min, max, std::move(unit), lastFieldWhole_};
        // The old reader moves into the new one, which checks the range first, so an out-of-range
        // value leaves the field untouched. A second Range wraps again: both ranges then apply,
        // while field.range shows only the latest.
        field.read = [read = std::move(field.read), range = *field.range](void* object, const JsonValue& value,
                                                                          ReadContext& context) {
            return range.Check(value, context) && read(object, value, context);
        };
        return *this;
    }

    // A value behind a getter and a setter.
    template <class F>
    TypeBuilder& Property(std::string name, F (T::*getter)() const, void (T::*setter)(F)) {
        using reflect_detail::Cast;
        info_.fields.push_back(
            FieldInfo{std::move(name),
                      [setter](void* object, const JsonValue& value, ReadContext& context) {
                          // The value is read into a local, and the setter runs only if that
                          // succeeds, so a bad value does not reach the object. F must be default
                          // constructible.
                          F read{};
                          if (!FieldCodec<F>::Read(read, value, context)) return false;
                          (Cast<T>(object)->*setter)(read);
                          return true;
                      },
                      [getter](const void* object) { return FieldCodec<F>::Write((Cast<T>(object)->*getter)()); },
                      [getter, setter](const void* from, void* to, CloneContext& context) {
                          // Copies through the getter and setter too, so whatever the setter does
                          // besides storing also happens on the copy.
                          F copied{};
                          FieldCodec<F>::Copy((Cast<T>(from)->*getter)(), copied, context);
                          (Cast<T>(to)->*setter)(copied);
                      },
                      std::nullopt});
        lastFieldWhole_ = std::is_integral_v<F>;
        return *this;
    }

    TypeBuilder& Method(std::string name, void (T::*method)()) {
        return AddCall(std::move(name), ArgKind::None,
                       [method](void* object, const MethodArg&) { (reflect_detail::Cast<T>(object)->*method)(); });
    }
    template <class A>
    TypeBuilder& Method(std::string name, void (T::*method)(A)) {
        using Arg = std::remove_cvref_t<A>;
        // With const and reference stripped, a method taking const std::string& finds
        // ArgTraits<std::string>.
        return AddCall(std::move(name), reflect_detail::ArgTraits<Arg>::kind,
                       [method](void* object, const MethodArg& arg) {
                           (reflect_detail::Cast<T>(object)->*method)(reflect_detail::ArgTraits<Arg>::Get(arg));
                       });
    }
    TypeBuilder& Method(std::string name, Routine (T::*method)()) {
        return AddRoutine(std::move(name), ArgKind::None, [method](void* object, const MethodArg&) {
            return (reflect_detail::Cast<T>(object)->*method)();
        });
    }
    template <class A>
    TypeBuilder& Method(std::string name, Routine (T::*method)(A)) {
        using Arg = std::remove_cvref_t<A>;
        return AddRoutine(
            std::move(name), reflect_detail::ArgTraits<Arg>::kind, [method](void* object, const MethodArg& arg) {
                return (reflect_detail::Cast<T>(object)->*method)(reflect_detail::ArgTraits<Arg>::Get(arg));
            });
    }

    // Lower orders run first in every per-frame walk and at activation.
    // Behaviour::FrameCallback bits of callbacks that only serve the picture and do nothing while
    // nothing is drawn.
    TypeBuilder& DrawingOnly(unsigned callbacks) {
        // Replaces the mask, so several callbacks must be combined with | in one call. TypeOf does
        // not take this mask over from the base type.
        info_.drawingOnlyCallbacks = callbacks;
        return *this;
    }
    TypeBuilder& ExecutionOrder(int order) {
        // Replaces the order TypeOf copied from the base type before it called Reflect.
        info_.executionOrder = order;
        return *this;
    }

private:
    template <class Call>
    TypeBuilder& AddCall(std::string name, ArgKind arg, Call call) {
        // Fills `call` and leaves `routine` empty; AddRoutine does the reverse, which keeps
        // exactly one of them set.
        MethodInfo method;
        method.name = std::move(name);
        method.arg = arg;
        method.call = std::move(call);
        info_.methods.push_back(std::move(method));
        return *this;
    }
    template <class Start>
    TypeBuilder& AddRoutine(std::string name, ArgKind arg, Start start) {
        MethodInfo method;
        method.name = std::move(name);
        method.arg = arg;
        method.routine = std::move(start);
        info_.methods.push_back(std::move(method));
        return *this;
    }

    TypeInfo& info_;
    bool lastFieldWhole_ = false;
};

template <class T>
const TypeInfo& TypeOf() {
    // Initialised once, on first use, and kept until the program ends, so base pointers and
    // registry entries to it stay valid. T::Reflect must not call TypeOf<T>() itself, because
    // re-entering the initialisation is undefined.
    static const TypeInfo info = [] {
        TypeInfo type;
        type.name = T::TypeName;
        type.cppType = &typeid(T);
        // A type without a Super, such as a plain record, and one whose Super is void both keep a
        // null base, which ends the chain walks.
        if constexpr (requires { typename T::Super; }) {
            if constexpr (!std::is_void_v<typename T::Super>) {
                type.base = &TypeOf<typename T::Super>();
                type.executionOrder = type.base->executionOrder;
            }
        }
        // `create` stays empty for records and for components that are abstract or lack a default
        // constructor, so test it before calling.
        if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            type.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        }
        if constexpr (requires { T::template OverriddenFrameCallbacks<T>(); })
            type.frameCallbacks = T::template OverriddenFrameCallbacks<T>();
        // The builder refers to the local `type`, so Reflect must not keep a reference to it.
        TypeBuilder<T> builder(type);
        T::Reflect(builder);
        return type;
    }();
    return info;
}

// Makes T known by name to scene files and button bindings.
template <class T>
void RegisterType() {
    TypeRegistry::Register(TypeOf<T>());
}
