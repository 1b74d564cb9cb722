#pragma once

#include <string>

#include "platform/reflect/FieldCodec.h"
#include "platform/reflect/TypeInfo.h"
#include "platform/scene/Ref.h"

// One method call authored in a scene file for a UI event:
//     {"target": {"ref": "Canvas/RaceUI"}, "method": "RaceUI.Restart", "arg": 2}
// The method is looked up by name on the target's component of that type
// (a routine method is started as a routine). "GameObject.SetActive" with
// a bool switches the target object itself. Without "arg" the event's own
// value (a drop-down's index, a slider's value) is passed, if any.
struct PersistentCall {
    Ref<GameObject> target;
    std::string method;
    MethodArg arg;

    // False, with the reason logged, when the call cannot be made.
    bool Invoke(const MethodArg& eventValue = {}) const;
    // Why the call could never work for an event passing values of
    // `eventArg`; empty when it can.
    std::string Problem(ArgKind eventArg) const;
    // Why `object` cannot take the call; empty when it can.
    std::string TargetProblem(const GameObject* object) const;

private:
    const MethodInfo* Resolve(const TypeInfo*& type, std::string& problem) const;
    MethodArg ArgumentFor(const MethodArg& eventValue, ArgKind wanted) const;
};

template <>
struct FieldCodec<PersistentCall> {
    static bool Read(PersistentCall& out, const JsonValue& in, ReadContext& context);
    static JsonValue Write(const PersistentCall& call);
    static void Copy(const PersistentCall& from, PersistentCall& to, CloneContext& context);
};
