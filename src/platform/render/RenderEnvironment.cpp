/*
 * Registers the environment's fields and its Apply method by name for reflection, and copies the
 * field values into the global RenderSettings. Enabling the component runs Apply; later edits to
 * its fields need another call to take effect.
 */
#include "platform/render/RenderEnvironment.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Light.h"

PITLANE_DEFINE_TYPE(RenderEnvironment)

void RenderEnvironment::Reflect(TypeBuilder<RenderEnvironment>& type) {
    type.Field("ambientLight", &RenderEnvironment::ambientLight)
        .Field("ambientIntensity", &RenderEnvironment::ambientIntensity)
        .Field("fog", &RenderEnvironment::fog)
        .Field("fogMode", &RenderEnvironment::fogMode)
        .Field("fogColor", &RenderEnvironment::fogColor)
        .Field("fogDensity", &RenderEnvironment::fogDensity)
        .Field("fogStartDistance", &RenderEnvironment::fogStartDistance)
        .Field("fogEndDistance", &RenderEnvironment::fogEndDistance)
        .Field("skybox", &RenderEnvironment::skybox)
        .Field("sun", &RenderEnvironment::sun)
        .Method("Apply", &RenderEnvironment::Apply);
}

// Overwrites the shared settings, so the last environment applied wins for plain values.
void RenderEnvironment::Apply() {
    RenderSettings::ambientLight = ambientLight;
    RenderSettings::ambientIntensity = ambientIntensity;
    RenderSettings::fog = fog;
    RenderSettings::fogMode = fogMode;
    RenderSettings::fogColor = fogColor;
    RenderSettings::fogDensity = fogDensity;
    RenderSettings::fogStartDistance = fogStartDistance;
    RenderSettings::fogEndDistance = fogEndDistance;
    // An unset sky or sun is skipped, leaving whatever RenderSettings already holds rather than
    // clearing it.
    if (skybox) RenderSettings::skybox = skybox;
    if (sun) RenderSettings::sun = sun.get();
}
