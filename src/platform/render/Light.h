#pragma once

#include <vector>

#include "platform/core/Color.h"
#include "platform/scene/Behaviour.h"
// Enumerations read by name in scene files ("SolidColor") as well as by number.
#include "platform/ui/NamedEnumCodec.h"

enum class LightType { Spot = 0, Directional = 1, Point = 2 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

template <>
struct EnumNames<LightType> {
    static constexpr std::pair<LightType, const char*> names[] = {
        {LightType::Spot, "Spot"}, {LightType::Directional, "Directional"}, {LightType::Point, "Point"}};
};
template <>
struct FieldCodec<LightType> : NamedEnumCodec<LightType> {};

template <>
struct EnumNames<LightShadows> {
    static constexpr std::pair<LightShadows, const char*> names[] = {
        {LightShadows::None, "None"}, {LightShadows::Hard, "Hard"}, {LightShadows::Soft, "Soft"}};
};
template <>
struct FieldCodec<LightShadows> : NamedEnumCodec<LightShadows> {};

// A light source. The brightest enabled directional light is the sun: it lights everything, casts the
// shadows and places the sun of the procedural sky. Up to four point lights near the camera add to it.
class Light final : public Behaviour {
    PITLANE_OBJECT(Light, Behaviour)
public:
    LightType type = LightType::Directional;
    Color color = Color::white;
    float intensity = 1;
    float range = 10;  // point lights
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1;
    float shadowBias = 0.05f;

    // Enabled lights of active objects, in creation order.
    static const std::vector<Light*>& all();
    // The sun as described above; null when there is no directional light.
    static Light* sun();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};
