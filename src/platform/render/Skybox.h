#pragma once

#include <memory>

#include "platform/render/Material.h"
#include "platform/scene/Behaviour.h"

// On a camera: the sky that camera clears to, instead of RenderSettings::skybox.
class Skybox final : public Behaviour {
    PITLANE_OBJECT(Skybox, Behaviour)
public:
    std::shared_ptr<Material> material;
};
