#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/core/Color.h"
#include "platform/render/Texture2D.h"

// Surface images made in code, since the game ships no image files. Square, tiling (left edge meets right,
// bottom meets top), the same pixels for the same arguments on every machine. For roads, u runs across the
// road and v along it.
class ProceduralTextures {
public:
    // Smooth fractal noise between two colours; `scale` is noise cells across the texture.
    static std::shared_ptr<Texture2D> Noise(int size, uint32_t seed, const Color& low, const Color& high,
                                            float scale = 8);
    // `count` bands of a then b, across u (vertical = false) or along v (vertical = true).
    static std::shared_ptr<Texture2D> Stripes(int size, const Color& a, const Color& b, int count,
                                              bool vertical = false);
    static std::shared_ptr<Texture2D> Checker(int size, const Color& a, const Color& b, int cells = 8);
    // From `bottom` at v = 0 to `top` at v = 1.
    static std::shared_ptr<Texture2D> Gradient(int size, const Color& bottom, const Color& top);

    // Dark grainy asphalt with white edge lines and a dashed centre line.
    static std::shared_ptr<Texture2D> Asphalt(int size, uint32_t seed);
    // Red and white kerb blocks along v.
    static std::shared_ptr<Texture2D> Kerb(int size);
    static std::shared_ptr<Texture2D> Grass(int size, uint32_t seed);
    static std::shared_ptr<Texture2D> Dirt(int size, uint32_t seed);
    static std::shared_ptr<Texture2D> Sand(int size, uint32_t seed);
    // Diagonal warning stripes for barriers and walls.
    static std::shared_ptr<Texture2D> BarrierStripes(int size, const Color& a = Color(0.8f, 0.05f, 0.05f),
                                                     const Color& b = Color::white);
    // Faint metallic flake over a base colour: tint it with the material colour for a car's body.
    static std::shared_ptr<Texture2D> CarPaint(int size, uint32_t seed, const Color& base = Color::white);

    // A white dot that fades out towards its rim: the default particle.
    static std::shared_ptr<Texture2D> SoftCircle(int size);
    // A white disc with a crisp edge, transparent around it: dials and round buttons.
    static std::shared_ptr<Texture2D> Disc(int size);

    // By the names scene files use: Noise, Stripes, Checker, Gradient, Asphalt, Kerb, Grass, Dirt, Sand,
    // BarrierStripes, CarPaint, SoftCircle. Null for an unknown name.
    static std::shared_ptr<Texture2D> ByName(std::string_view name, int size, uint32_t seed);

    // Tiling value noise in 0..1 with `octaves` layers, `period` cells across the unit square.
    static float TiledNoise(float u, float v, int period, int octaves, uint32_t seed);
};
