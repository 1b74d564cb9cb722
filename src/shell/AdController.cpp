/*
 * Looks for a live ad component by its registered type name and calls its methods by name, so
 * callers need no compile-time link to it. The lookup runs afresh on each call and keeps no
 * pointer.
 */
#include "shell/AdController.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

Component* AdController::Find() {
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type) return nullptr;
    Component* found = nullptr;
    World::Get().ForEachObject([&](const GameObject& object) {
        // The walk visits the remaining objects after a match, so later ones are skipped here and
        // the first match stands.
        if (found || !object.activeInHierarchy()) return;
        for (const auto& component : object.components())
            if (!component->isDestroying() && component->GetType().IsA(*type)) {
                found = component.get();
                return;
            }
    });
    return found;
}

bool AdController::Call(std::string_view method, MethodArg arg) {
    Component* controller = Find();
    if (!controller) return false;
    const MethodInfo* info = controller->GetType().FindMethod(method);
    if (!info || !info->call || !MethodArgFits(*info, arg)) {
        Log::Warning("The ad controller has no " + std::string(method) + " for this call: skipped.");
        return false;
    }
    info->call(static_cast<Object*>(controller), arg);
    return true;
}
