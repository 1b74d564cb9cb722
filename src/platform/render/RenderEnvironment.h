#pragma once

#include <memory>

#include "platform/render/RenderSettings.h"
#include "platform/scene/Behaviour.h"

// A scene's light and atmosphere as data: when it becomes active it writes its values into RenderSettings.
class RenderEnvironment final : public Behaviour {
    PITLANE_OBJECT(RenderEnvironment, Behaviour)
public:
    Color ambientLight{0.42f, 0.45f, 0.5f, 1};
    float ambientIntensity = 1;
    bool fog = false;
    FogMode fogMode = FogMode::ExponentialSquared;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    float fogDensity = 0.01f;
    float fogStartDistance = 0;
    float fogEndDistance = 300;
    // None keeps the default procedural sky.
    std::shared_ptr<Material> skybox;
    Ref<Light> sun;

    void OnEnable() override { Apply(); }
    void Apply();
};
