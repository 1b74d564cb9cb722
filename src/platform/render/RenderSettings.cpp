/*
 * Restores the shared static settings to their defaults and builds a fresh sky material, which the
 * static initialisers leave null.
 */
#include "platform/render/RenderSettings.h"

void RenderSettings::Reset() {
    ambientLight = Color(0.42f, 0.45f, 0.5f, 1);
    ambientIntensity = 1;
    fog = false;
    fogMode = FogMode::ExponentialSquared;
    fogColor = Color(0.5f, 0.5f, 0.5f, 1);
    fogDensity = 0.01f;
    fogStartDistance = 0;
    fogEndDistance = 300;
    skybox = std::make_shared<Material>(Shader::Find("Skybox/Procedural"));
    skybox->name = "Default-Skybox";
    sun = nullptr;
}
