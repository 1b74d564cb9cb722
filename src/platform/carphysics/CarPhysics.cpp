/*
 * Finds a car's controller components by registered type name and switches them together. The list
 * of names is shared by all cars, so it must be filled before the switching has any effect.
 */
#include "platform/carphysics/CarPhysics.h"

#include <algorithm>

#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"

namespace {

bool IsController(const Component& component, const std::vector<std::string>& types) {
    // Climbs the base types, so registering a base name also covers components derived from it.
    for (const TypeInfo* type = &component.GetType(); type; type = type->base)
        if (std::find(types.begin(), types.end(), type->name) != types.end()) return true;
    return false;
}

}  // namespace

void CarPhysics::RegisterControllerType(const std::string& typeName) {
    if (std::find(controllerTypes_.begin(), controllerTypes_.end(), typeName) == controllerTypes_.end())
        controllerTypes_.push_back(typeName);
}

void CarPhysics::SetControllerEnabled(GameObject* car, bool enabled) {
    if (!car) return;
    for (const auto& component : car->components())
        if (component->isBehaviour() && IsController(*component, controllerTypes_))
            static_cast<Behaviour*>(component.get())->SetEnabled(enabled);
}

bool CarPhysics::ControllerEnabled(const GameObject* car) {
    if (!car) return false;
    bool any = false;
    for (const auto& component : car->components())
        if (component->isBehaviour() && IsController(*component, controllerTypes_)) {
            // One disabled controller settles the answer.
            if (!static_cast<const Behaviour*>(component.get())->enabled()) return false;
            any = true;
        }
    // Stays false when no controller was found, so a car without one does not count as enabled.
    return any;
}

void CarPhysics::Reset() {
    mobileController_ = MobileControllerKind::TouchButtons;
    controllerTypes_.clear();
}
