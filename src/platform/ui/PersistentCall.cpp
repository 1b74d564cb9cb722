/*
 * Checks, performs, loads and saves method calls that scene files name by text. Resolve turns the
 * text into a type and a method, and TargetProblem adds the check that the target has such a
 * component. Invoke passes through both before calling, and loading runs TargetProblem once
 * references resolve. Problem needs no target: it compares the argument kinds alone.
 * GameObject.SetActive is handled apart throughout, without any type lookup.
 */
#include "platform/ui/PersistentCall.h"

#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/Behaviour.h"

namespace {

constexpr std::string_view kSetActive = "GameObject.SetActive";

// The case numbers are the positions of the alternatives in MethodArg, so the two must change
// together. Position 0, no value, falls to the default.
ArgKind KindOf(const MethodArg& arg) {
    switch (arg.index()) {
        case 1:
            return ArgKind::Int;
        case 2:
            return ArgKind::Float;
        case 3:
            return ArgKind::Bool;
        case 4:
            return ArgKind::String;
        default:
            return ArgKind::None;
    }
}

MethodArg SampleOf(ArgKind kind) {
    switch (kind) {
        case ArgKind::Int:
            return 0;
        case ArgKind::Float:
            return 0.0f;
        case ArgKind::Bool:
            return false;
        case ArgKind::String:
            return std::string();
        case ArgKind::None:
            break;
    }
    return {};
}

const char* KindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::Int:
            return "a whole number";
        case ArgKind::Float:
            return "a number";
        case ArgKind::Bool:
            return "true or false";
        case ArgKind::String:
            return "a string";
        case ArgKind::None:
            break;
    }
    return "no argument";
}

// The first match in component order wins, and a component of a derived type counts. Components
// being destroyed are passed over, so a target can stop qualifying while its object still exists.
Component* FindComponentOfType(const GameObject& object, const TypeInfo& type) {
    for (const auto& component : object.components())
        if (!component->isDestroying() && component->GetType().IsA(type)) return component.get();
    return nullptr;
}

}  // namespace

// Returns null with `problem` filled in on failure; on success `type` is set as well.
const MethodInfo* PersistentCall::Resolve(const TypeInfo*& type, std::string& problem) const {
    // Splits at the last dot, so "A.B.Run" means method Run of type "A.B". A missing dot, or
    // nothing on one side of it, is refused.
    size_t dot = method.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == method.size()) {
        problem = "method '" + method + "' is not written as Type.Method";
        return nullptr;
    }
    std::string typeName = method.substr(0, dot);
    type = TypeRegistry::Find(typeName);
    if (!type) {
        problem = "unknown type '" + typeName + "' in '" + method + "'";
        return nullptr;
    }
    const MethodInfo* info = type->FindMethod(std::string_view(method).substr(dot + 1));
    if (!info) problem = typeName + " has no method '" + method.substr(dot + 1) + "'";
    return info;
}

MethodArg PersistentCall::ArgumentFor(const MethodArg& eventValue, ArgKind wanted) const {
    // An authored argument wins over the event's value even when the method takes none; whether it
    // fits is left to MethodArgFits.
    if (!std::holds_alternative<std::monostate>(arg)) return arg;
    // The event's value is dropped here, so a method without a parameter can still serve an event
    // that carries one.
    if (wanted == ArgKind::None) return {};
    return eventValue;
}

std::string PersistentCall::Problem(ArgKind eventArg) const {
    ArgKind wanted = ArgKind::None;
    if (method == kSetActive) {
        wanted = ArgKind::Bool;
    } else {
        const TypeInfo* type = nullptr;
        std::string problem;
        const MethodInfo* info = Resolve(type, problem);
        if (!info) return problem;
        wanted = info->arg;
    }
    // Follows the same choice as ArgumentFor, but with kinds. Without an authored argument, an
    // event passing an Int to a method that wants a Float gives Int, and to a method that wants
    // nothing gives None.
    ArgKind given = std::holds_alternative<std::monostate>(arg) && wanted != ArgKind::None ? eventArg : KindOf(arg);
    MethodInfo probe;
    probe.arg = wanted;
    if (!MethodArgFits(probe, SampleOf(given)))
        return method + " takes " + KindName(wanted) + ", but the call gives " + KindName(given);
    return {};
}

std::string PersistentCall::TargetProblem(const GameObject* object) const {
    if (!object) return "the call to " + method + " has no target";
    if (method == kSetActive) return {};
    const TypeInfo* type = nullptr;
    std::string problem;
    if (!Resolve(type, problem)) return problem;
    if (!FindComponentOfType(*object, *type)) return "'" + object->name + "' has no " + type->name;
    return {};
}

bool PersistentCall::Invoke(const MethodArg& eventValue) const {
    GameObject* object = target.get();
    // Once this passes, the target exists and, except for SetActive, the method and its component
    // were found. That is why the second lookup below uses its results without testing them for
    // null.
    if (std::string problem = TargetProblem(object); !problem.empty()) {
        Log::Error("UI call: " + problem);
        return false;
    }
    if (method == kSetActive) {
        MethodArg value = ArgumentFor(eventValue, ArgKind::Bool);
        // Only a real bool will do: a whole number from the event, or no value at all, is refused
        // and not converted.
        if (!std::holds_alternative<bool>(value)) {
            Log::Error("UI call: GameObject.SetActive needs true or false");
            return false;
        }
        object->SetActive(std::get<bool>(value));
        return true;
    }
    const TypeInfo* type = nullptr;
    std::string problem;
    const MethodInfo* info = Resolve(type, problem);
    Component* component = FindComponentOfType(*object, *type);
    MethodArg value = ArgumentFor(eventValue, info->arg);
    if (!MethodArgFits(*info, value)) {
        Log::Error("UI call: " + method + " takes " + KindName(info->arg) + ", not " + KindName(KindOf(value)));
        return false;
    }
    // Routines are started by name through the behaviour, so the component must be one; other
    // methods are called directly.
    if (info->routine) {
        auto* behaviour = dynamic_cast<Behaviour*>(component);
        if (!behaviour) {
            Log::Error("UI call: " + method + " is a routine, but " + type->name + " cannot run routines");
            return false;
        }
        behaviour->StartRoutine(info->name, value);
        return true;
    }
    info->call(static_cast<Object*>(component), value);
    return true;
}

bool FieldCodec<PersistentCall>::Read(PersistentCall& out, const JsonValue& in, ReadContext& context) {
    if (!codec::Expect(in, in.isObject(), "an object with \"target\" and \"method\"", context)) return false;
    // Starts from defaults, so that members absent from the JSON keep nothing of an earlier value.
    out = PersistentCall{};
    for (const auto& [key, member] : in.members()) {
        ReadContext::Scope scope(context, key);
        if (key == "method") {
            if (!FieldCodec<std::string>::Read(out.method, member, context)) return false;
        } else if (key == "arg") {
            switch (member.kind()) {
                case JsonValue::Kind::Null:
                    // Null is the same as leaving "arg" out: the event's own value is passed.
                    out.arg = {};
                    break;
                case JsonValue::Kind::Bool:
                    out.arg = member.asBool();
                    break;
                case JsonValue::Kind::Int:
                    out.arg = static_cast<int>(member.asInt());
                    break;
                case JsonValue::Kind::Float:
                    out.arg = static_cast<float>(member.asDouble());
                    break;
                case JsonValue::Kind::String:
                    out.arg = member.asString();
                    break;
                default:
                    return context.Fail("expected a number, true or false, or a string");
            }
        } else if (key == "target") {
            // A null target loads without complaint, as no check is deferred for it; Invoke then
            // reports that the call has no target.
            if (member.isNull()) continue;
            const JsonValue* path = member.isObject() ? member.Find("ref") : nullptr;
            if (!path || !path->isString()) return context.Fail("expected null or {\"ref\": path}");
            // The callback writes through this pointer later, so the call must stay at the same
            // address until references have been resolved.
            PersistentCall* slot = &out;
            // The method is known by the time references resolve, so a
            // target without the method's component fails the load here.
            if (!context.DeferReference(path->asString(), [slot](GameObject* object, ReadContext& ctx) {
                    slot->target = object;
                    std::string problem = slot->TargetProblem(object);
                    return problem.empty() ? true : ctx.Fail(problem);
                }))
                return false;
        } else if (context.strict) {
            return context.Fail("unknown member '" + key + "' of a UI call");
        }
    }
    // Checked after the loop because the members may come in any order.
    if (out.method.empty()) return context.Fail("a UI call needs a \"method\"");
    return true;
}

JsonValue FieldCodec<PersistentCall>::Write(const PersistentCall& call) {
    JsonValue object = JsonValue::MakeObject();
    object.Set("target", FieldCodec<Ref<GameObject>>::Write(call.target));
    object.Set("method", call.method);
    switch (KindOf(call.arg)) {
        case ArgKind::Int:
            object.Set("arg", std::get<int>(call.arg));
            break;
        case ArgKind::Float:
            object.Set("arg", std::get<float>(call.arg));
            break;
        case ArgKind::Bool:
            object.Set("arg", std::get<bool>(call.arg));
            break;
        case ArgKind::String:
            object.Set("arg", std::get<std::string>(call.arg));
            break;
        // No "arg" is written, so reading the call back leaves the argument empty again.
        case ArgKind::None:
            break;
    }
    return object;
}

void FieldCodec<PersistentCall>::Copy(const PersistentCall& from, PersistentCall& to, CloneContext& context) {
    // The target goes through the clone context, unlike the method and argument, which are plain
    // values.
    to.target = context.Remap(from.target.get());
    to.method = from.method;
    to.arg = from.arg;
}
