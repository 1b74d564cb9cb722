/*
 * Passes a behaviour's switch changes, routines and timed calls to the one World, with the
 * behaviour as their owner. Starting a routine by name and CallMethod first look the name up in
 * the type's table, check that the entry has the needed kind of function and that the argument
 * fits, and run it only then. Invoke and its relatives hand the bare name on to World instead.
 */
#include "platform/scene/Behaviour.h"

#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

PITLANE_DEFINE_TYPE(Component)
void Component::Reflect(TypeBuilder<Component>&) {}

PITLANE_DEFINE_TYPE(Behaviour)
void Behaviour::Reflect(TypeBuilder<Behaviour>& type) {
    // Writing the property goes through SetEnabled, so a change made by way of the type table
    // reaches World too.
    type.Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled);
}

void Behaviour::SetEnabled(bool enabled) {
    // Setting the same value again ends here, so World hears only of real changes.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag is stored first, so code run by this call already sees the new state.
    World::Get().OnEnabledChanged(this);
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject() && gameObject()->activeInHierarchy() && !isDestroying();
}

RoutineId Behaviour::StartRoutine(Routine routine) { return World::Get().StartRoutine(this, std::move(routine)); }

RoutineId Behaviour::StartRoutine(std::string_view method, MethodArg arg) {
    const MethodInfo* info = GetType().FindMethod(method);
    if (!info || !info->routine) {
        Log::Error(std::string(GetType().name) + " has no routine '" + std::string(method) + "'");
        return 0;
    }
    if (!MethodArgFits(*info, arg)) {
        Log::Error(std::string(GetType().name) + "." + std::string(method) + ": argument does not fit");
        return 0;
    }
    return StartRoutine(info->routine(this, arg));
}

void Behaviour::StopRoutine(RoutineId id) { World::Get().StopRoutine(this, id); }
void Behaviour::StopAllRoutines() { World::Get().StopRoutinesOf(this); }

void Behaviour::Invoke(std::string_view method, float delay) { World::Get().Invoke(this, method, delay, -1); }

void Behaviour::InvokeRepeating(std::string_view method, float delay, float rate) {
    World::Get().Invoke(this, method, delay, rate);
}

void Behaviour::CancelInvoke() { World::Get().CancelInvoke(this, {}); }
void Behaviour::CancelInvoke(std::string_view method) { World::Get().CancelInvoke(this, method); }
bool Behaviour::IsInvoking(std::string_view method) const { return World::Get().IsInvoking(this, method); }

bool Behaviour::CallMethod(std::string_view method, const MethodArg& arg) {
    const MethodInfo* info = GetType().FindMethod(method);
    // An entry without a plain call function is treated like an unknown name.
    if (!info || !info->call) {
        Log::Error(std::string(GetType().name) + " has no method '" + std::string(method) + "'");
        return false;
    }
    if (!MethodArgFits(*info, arg)) {
        Log::Error(std::string(GetType().name) + "." + std::string(method) + ": argument does not fit");
        return false;
    }
    info->call(this, arg);
    return true;
}
