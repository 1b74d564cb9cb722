/*
 * Keeps one global list of the enabled lights, which each light joins in OnEnable and leaves in
 * OnDisable, and picks the sun from it.
 */
#include "platform/render/Light.h"

#include <algorithm>

#include "platform/reflect/TypeBuilder.h"
#include "platform/render/RenderSettings.h"

PITLANE_DEFINE_TYPE(Light)

void Light::Reflect(TypeBuilder<Light>& type) {
    // "type" names the component in scene files, so the field goes by another name there.
    type.Field("lightType", &Light::type)
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range)
        .Field("shadows", &Light::shadows)
        .Field("shadowStrength", &Light::shadowStrength)
        .Field("shadowBias", &Light::shadowBias);
}

namespace {

std::vector<Light*>& Registry() {
    static std::vector<Light*> lights;
    return lights;
}

}  // namespace

const std::vector<Light*>& Light::all() { return Registry(); }

// A light set in RenderSettings wins while active, whatever its type or brightness. Otherwise, of
// equally bright directional lights the earliest created is kept, since a later one must be
// strictly brighter.
Light* Light::sun() {
    if (Light* chosen = RenderSettings::sun.get(); chosen && chosen->isActiveAndEnabled()) return chosen;
    Light* best = nullptr;
    for (Light* light : Registry())
        if (light->type == LightType::Directional && (!best || light->intensity > best->intensity)) best = light;
    return best;
}

void Light::OnEnable() {
    auto& list = Registry();
    if (std::find(list.begin(), list.end(), this) != list.end()) return;
    // Inserting by sequence number keeps creation order even when lights are switched off and on
    // again.
    auto at = std::upper_bound(list.begin(), list.end(), this,
                               [](const Light* a, const Light* b) { return a->sequence() < b->sequence(); });
    list.insert(at, this);
}

void Light::OnDisable() {
    auto& list = Registry();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Removing a light that is not listed does nothing, so this may follow OnDisable.
void Light::OnDestroy() { OnDisable(); }
