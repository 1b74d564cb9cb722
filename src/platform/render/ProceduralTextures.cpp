/*
 * Paints square surface images from formulas instead of files. Public functions that build a
 * texture pass a shading function to Painted, which wraps it in a texture and runs it once per
 * texel. Randomness comes from Hash, a pure function of cell or texel position and seed, so no
 * generator state is shared and painting order cannot change the result. TiledNoise blends hashed
 * lattice values into clouds, while grain hashes the texel index directly.
 */
#include "platform/render/ProceduralTextures.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Mixes two coordinates and a seed using wrapping unsigned arithmetic. Changing any constant or
// shift changes the noise and grain in the images built on it.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// Keeps the low 24 bits, which a float holds exactly, so the result spans 0 to 1 with both ends
// included.
float Unit(uint32_t h) { return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff); }

float Smooth(float t) { return t * t * (3 - 2 * t); }

// Shared by Painted and the shaders that hash per texel: both must use the same clamped side, or
// grain would no longer match the pixels.
int Side(int size) { return std::clamp(size, 4, 4096); }

// A square image whose pixels `shade` gives at each texel's centre (u, v in 0..1). They are painted when the
// image is first used, not now, so `shade` holds copies of what it needs.
template <class Shade>
std::shared_ptr<Texture2D> Painted(int size, const char* name, Shade shade) {
    const int side = Side(size);
    // The lambda outlives this call, so side and shade are captured by value.
    auto texture = std::make_shared<Texture2D>(side, side, [side, shade] {
        std::vector<Color32> pixels(static_cast<size_t>(side) * side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                pixels[static_cast<size_t>(y) * side + x] = Color32(shade((x + 0.5f) / side, (y + 0.5f) / side));
        return pixels;
    });
    texture->name = name;
    return texture;
}

}  // namespace

// Adds octaves of value noise, each with twice the cells and half the strength of the one before,
// then divides by the total weight to stay in 0..1. Period 4 with 3 octaves uses 4, 8 and 16 cells
// weighted 1, 0.5 and 0.25, a total of 1.75. Zero octaves give 0.
float ProceduralTextures::TiledNoise(float u, float v, int period, int octaves, uint32_t seed) {
    float sum = 0, weight = 0, amplitude = 1;
    for (int octave = 0; octave < octaves; ++octave) {
        int cells = std::max(period << octave, 1);
        float x = u * cells, y = v * cells;
        int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        float tx = Smooth(x - x0), ty = Smooth(y - y0);
        auto corner = [&](int cx, int cy) {
            // Wraps the lattice so opposite edges share corners: with 8 cells, corner 8 becomes 0.
            // Adding cells before the second remainder also handles negatives, so -1 becomes 7.
            uint32_t wx = static_cast<uint32_t>(((cx % cells) + cells) % cells);
            uint32_t wy = static_cast<uint32_t>(((cy % cells) + cells) % cells);
            // Each octave shifts the seed, so layers do not repeat one another's corner values.
            return Unit(Hash(wx, wy, seed + static_cast<uint32_t>(octave) * 101u));
        };
        float bottom = corner(x0, y0) + (corner(x0 + 1, y0) - corner(x0, y0)) * tx;
        float top = corner(x0, y0 + 1) + (corner(x0 + 1, y0 + 1) - corner(x0, y0 + 1)) * tx;
        sum += (bottom + (top - bottom) * ty) * amplitude;
        weight += amplitude;
        amplitude *= 0.5f;
    }
    return weight > 0 ? sum / weight : 0;
}

std::shared_ptr<Texture2D> ProceduralTextures::Noise(int size, uint32_t seed, const Color& low, const Color& high,
                                                     float scale) {
    // Whole cells are needed for the noise to tile, so the scale is truncated: 8.7 becomes 8, and
    // anything under 1 becomes 1.
    int period = std::max(1, static_cast<int>(scale));
    return Painted(size, "Noise",
                   [=](float u, float v) { return Color::Lerp(low, high, TiledNoise(u, v, period, 4, seed)); });
}

std::shared_ptr<Texture2D> ProceduralTextures::Stripes(int size, const Color& a, const Color& b, int count,
                                                       bool vertical) {
    count = std::max(count, 1);
    return Painted(size, "Stripes", [=](float u, float v) {
        float t = vertical ? v : u;
        // Each count is a pair of bands, so the number of bands is even and the edges tile. With
        // count 4, t = 0.3 gives 2.4, band 2, hence a.
        return static_cast<int>(std::floor(t * count * 2)) % 2 == 0 ? a : b;
    });
}

std::shared_ptr<Texture2D> ProceduralTextures::Checker(int size, const Color& a, const Color& b, int cells) {
    cells = std::max(cells, 1);
    return Painted(size, "Checker", [=](float u, float v) {
        int cx = static_cast<int>(std::floor(u * cells)), cy = static_cast<int>(std::floor(v * cells));
        // The parity of column plus row picks the colour: cell (2, 0) takes a and (2, 1) takes b.
        return (cx + cy) % 2 == 0 ? a : b;
    });
}

std::shared_ptr<Texture2D> ProceduralTextures::Gradient(int size, const Color& bottom, const Color& top) {
    // Sampling at texel centres means the end rows stop just short of the pure colours: with 4
    // rows, v runs from 0.125 to 0.875.
    return Painted(size, "Gradient", [=](float, float v) { return Color::Lerp(bottom, top, v); });
}

std::shared_ptr<Texture2D> ProceduralTextures::Asphalt(int size, uint32_t seed) {
    const int w = Side(size);
    return Painted(size, "Asphalt", [=](float u, float v) {
        float coarse = TiledNoise(u, v, 4, 3, seed);
        // At a texel centre u * w is x + 0.5, which truncates back to x, giving every texel its
        // own grain value.
        float grain = Unit(Hash(static_cast<uint32_t>(u * w), static_cast<uint32_t>(v * w), seed ^ 0x9e37u));
        float shade = 0.16f + 0.06f * coarse + 0.07f * (grain - 0.5f);
        Color color(shade, shade, shade * 1.03f, 1);
        // Distance to the nearer side, so one test draws both edge lines, at u 0.03 to 0.055 and
        // again at 0.945 to 0.97.
        float edge = std::min(u, 1 - u);
        bool edgeLine = edge > 0.03f && edge < 0.055f;
        // Four dashes per tile, each painted for the first half of its quarter: v from 0 to 0.125,
        // then a gap to 0.25.
        bool centreDash = std::abs(u - 0.5f) < 0.012f && std::fmod(v * 4, 1.0f) < 0.5f;
        if (edgeLine || centreDash) {
            // Worn paint: grain shows through.
            float paint = 0.85f - 0.25f * grain * coarse;
            color = Color::Lerp(color, Color(0.92f, 0.92f, 0.9f), paint);
        }
        return color;
    });
}

std::shared_ptr<Texture2D> ProceduralTextures::Kerb(int size) {
    return Painted(size, "Kerb", [=](float u, float v) {
        // Four blocks, an even number, keep red and white alternating across tile joins.
        bool red = static_cast<int>(std::floor(v * 4)) % 2 == 0;
        Color base = red ? Color(0.78f, 0.06f, 0.05f) : Color(0.93f, 0.93f, 0.93f);
        // A darker rim on the outer edge gives the blocks some depth.
        float rim = u < 0.08f ? 0.75f : 1.0f;
        // Scaling by rim darkens alpha too, so the second term adds it back: 0.75 + 0.25 = 1.
        return base * rim + Color(0, 0, 0, 1 - rim);
    });
}

namespace {
// Ground seen from above: cloudy noise of `period` tiles across the texture, mixed with per-pixel grain,
// between a dark and a light colour.
std::shared_ptr<Texture2D> NoisyGround(int size, const char* name, uint32_t seed, int period, int octaves,
                                       uint32_t grainSalt, float noiseShare, Color dark, Color light) {
    const int w = Side(size);
    return Painted(size, name, [=](float u, float v) {
        float cloud = ProceduralTextures::TiledNoise(u, v, period, octaves, seed);
        float grain = Unit(Hash(static_cast<uint32_t>(u * w), static_cast<uint32_t>(v * w), seed + grainSalt));
        // The two shares sum to 1, so the blend factor stays in 0..1.
        return Color::Lerp(dark, light, noiseShare * cloud + (1 - noiseShare) * grain);
    });
}
}  // namespace

std::shared_ptr<Texture2D> ProceduralTextures::Grass(int size, uint32_t seed) {
    return NoisyGround(size, "Grass", seed, 3, 3, 7, 0.55f, Color(0.10f, 0.26f, 0.06f), Color(0.28f, 0.48f, 0.12f));
}

std::shared_ptr<Texture2D> ProceduralTextures::Dirt(int size, uint32_t seed) {
    return NoisyGround(size, "Dirt", seed, 6, 4, 13, 0.7f, Color(0.22f, 0.14f, 0.08f), Color(0.45f, 0.32f, 0.2f));
}

std::shared_ptr<Texture2D> ProceduralTextures::Sand(int size, uint32_t seed) {
    const int w = Side(size);
    return Painted(size, "Sand", [=](float u, float v) {
        // Twelve whole waves along v keep the ripples tiling; the noise, which tiles as well,
        // bends them by up to two wavelengths.
        float ripples = 0.5f + 0.5f * std::sin((v * 12 + TiledNoise(u, v, 4, 2, seed) * 2) * 2 * Mathf::PI);
        float grain = Unit(Hash(static_cast<uint32_t>(u * w), static_cast<uint32_t>(v * w), seed + 29));
        Color dark(0.66f, 0.56f, 0.38f), light(0.86f, 0.77f, 0.56f);
        return Color::Lerp(dark, light, 0.35f * ripples + 0.65f * grain);
    });
}

std::shared_ptr<Texture2D> ProceduralTextures::BarrierStripes(int size, const Color& a, const Color& b) {
    return Painted(size, "BarrierStripes", [=](float u, float v) {
        // Four diagonal bands per tile, so neighbouring tiles continue them.
        float t = std::fmod(u + v, 1.0f) * 4;
        return static_cast<int>(std::floor(t)) % 2 == 0 ? a : b;
    });
}

std::shared_ptr<Texture2D> ProceduralTextures::CarPaint(int size, uint32_t seed, const Color& base) {
    const int w = Side(size);
    return Painted(size, "CarPaint", [=](float u, float v) {
        float flake = Unit(Hash(static_cast<uint32_t>(u * w), static_cast<uint32_t>(v * w), seed + 41));
        float cloud = TiledNoise(u, v, 2, 2, seed);
        // About 3 texels in 100 pass the flake threshold and gain 0.1 brightness over a base of
        // 0.9 to 0.96.
        float shade = 0.9f + 0.06f * cloud + (flake > 0.97f ? 0.1f : 0.0f);
        Color c = base * shade;
        // Shading must affect brightness only, so the base colour's alpha is restored.
        c.a = base.a;
        return c;
    });
}

std::shared_ptr<Texture2D> ProceduralTextures::SoftCircle(int size) {
    auto texture = Painted(size, "SoftCircle", [=](float u, float v) {
        // Distance from the centre, scaled to reach 1 at the middle of each side; corners exceed 1
        // and clamp to zero alpha.
        float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2;
        float alpha = Mathf::Clamp01(1 - d);
        return Color(1, 1, 1, alpha * alpha * (3 - 2 * alpha));
    });
    // Clamping keeps filtering at the border from blending in the opposite side.
    texture->wrapMode = TextureWrapMode::Clamp;
    return texture;
}

std::shared_ptr<Texture2D> ProceduralTextures::Disc(int size) {
    // A hard edge, smoothed over about one texel.
    const float texel = 2.0f / static_cast<float>(size);
    auto texture = Painted(size, "Disc", [=](float u, float v) {
        float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2;
        // At size 64 a texel is 0.03125 in d, so d = 0.984375 gives half coverage.
        return Color(1, 1, 1, Mathf::Clamp01((1 - d) / texel));
    });
    texture->wrapMode = TextureWrapMode::Clamp;
    return texture;
}

// Matches names exactly, case included, and builds a new texture on each successful call. The seed
// matters only to the kinds that use noise or grain.
std::shared_ptr<Texture2D> ProceduralTextures::ByName(std::string_view name, int size, uint32_t seed) {
    if (name == "Noise") return Noise(size, seed, Color::black, Color::white);
    if (name == "Stripes") return Stripes(size, Color::white, Color::black, 4);
    if (name == "Checker") return Checker(size, Color::white, Color(0.5f, 0.5f, 0.5f));
    if (name == "Gradient") return Gradient(size, Color::black, Color::white);
    if (name == "Asphalt") return Asphalt(size, seed);
    if (name == "Kerb") return Kerb(size);
    if (name == "Grass") return Grass(size, seed);
    if (name == "Dirt") return Dirt(size, seed);
    if (name == "Sand") return Sand(size, seed);
    if (name == "BarrierStripes") return BarrierStripes(size);
    if (name == "CarPaint") return CarPaint(size, seed);
    if (name == "SoftCircle") return SoftCircle(size);
    if (name == "Disc") return Disc(size);
    return nullptr;
}
