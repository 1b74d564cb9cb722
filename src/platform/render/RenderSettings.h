#pragma once

#include <memory>

#include "platform/core/Color.h"
#include "platform/render/Material.h"
#include "platform/scene/Ref.h"
// Enumerations read by name in scene files ("SolidColor") as well as by number.
#include "platform/ui/NamedEnumCodec.h"

class Light;

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

template <>
struct EnumNames<FogMode> {
    static constexpr std::pair<FogMode, const char*> names[] = {{FogMode::Linear, "Linear"},
                                                                {FogMode::Exponential, "Exponential"},
                                                                {FogMode::ExponentialSquared, "ExponentialSquared"}};
};
template <>
struct FieldCodec<FogMode> : NamedEnumCodec<FogMode> {};

// The scene's light and atmosphere: ambient light, fog, the sky. Set by a scene's RenderEnvironment or by
// code; back to the defaults when the engine starts.
struct RenderSettings {
    static inline Color ambientLight{0.42f, 0.45f, 0.5f, 1};
    static inline float ambientIntensity = 1;
    static inline bool fog = false;
    static inline FogMode fogMode = FogMode::ExponentialSquared;
    static inline Color fogColor{0.5f, 0.5f, 0.5f, 1};
    static inline float fogDensity = 0.01f;
    static inline float fogStartDistance = 0;
    static inline float fogEndDistance = 300;
    // Drawn behind everything by cameras that clear to the skybox; none clears to the background colour.
    static inline std::shared_ptr<Material> skybox;
    // Chosen sun; when unset the brightest directional light is used.
    static inline Ref<Light> sun;

    // The defaults: no fog, a procedural sky.
    static void Reset();
};
