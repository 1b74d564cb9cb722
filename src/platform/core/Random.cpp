#include "platform/core/Random.h"

#include <cmath>

namespace {

constexpr uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// SplitMix spreads even neighbouring seeds over the whole state, which xorshift needs to start well.
constexpr RandomState Seeded(uint32_t seed) {
    uint64_t x = seed;
    uint64_t a = SplitMix64(x);
    uint64_t b = SplitMix64(x);
    RandomState state{static_cast<uint32_t>(a), static_cast<uint32_t>(a >> 32), static_cast<uint32_t>(b),
                      static_cast<uint32_t>(b >> 32)};
    if (state == RandomState{}) state.s0 = 1;
    return state;
}

}  // namespace

constinit RandomState Random::state_ = Seeded(Random::defaultSeed);

void Random::InitState(uint32_t seed) { state_ = Seeded(seed); }

RandomState Random::GetState() { return state_; }

void Random::SetState(const RandomState& state) { state_ = state == RandomState{} ? Seeded(defaultSeed) : state; }

uint32_t Random::NextUInt() {
    // Marsaglia's xor128.
    uint32_t t = state_.s0 ^ (state_.s0 << 11);
    state_.s0 = state_.s1;
    state_.s1 = state_.s2;
    state_.s2 = state_.s3;
    state_.s3 = state_.s3 ^ (state_.s3 >> 19) ^ (t ^ (t >> 8));
    return state_.s3;
}

float Random::value() {
    // The top 23 bits over 2^23 - 1: evenly spaced, exact in float, and 1 is reachable.
    return static_cast<float>(NextUInt() >> 9) / 8388607.0f;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    uint32_t span = static_cast<uint32_t>(int64_t(maxExclusive) - minInclusive);
    // Rejecting the incomplete top block keeps every value equally likely.
    uint32_t threshold = (0u - span) % span;
    uint32_t r;
    do r = NextUInt();
    while (r < threshold);
    return static_cast<int>(int64_t(minInclusive) + r % span);
}

float Random::Range(float minInclusive, float maxInclusive) {
    float t = value();
    // This form hits both ends exactly, which a + (b - a) * t does not always do in float.
    float result = minInclusive * (1.0f - t) + maxInclusive * t;
    return Mathf::Clamp(result, Mathf::Min(minInclusive, maxInclusive), Mathf::Max(minInclusive, maxInclusive));
}

Vector3 Random::insideUnitSphere() {
    // Rejection from the cube: uniform, and only sqrt, which is exact everywhere.
    for (;;) {
        Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector2 Random::insideUnitCircle() {
    for (;;) {
        Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 Random::onUnitSphere() {
    for (;;) {
        Vector3 p = insideUnitSphere();
        float sqrLength = p.sqrMagnitude();
        if (sqrLength > 1e-6f) return p / std::sqrt(sqrLength);
    }
}

Quaternion Random::rotation() {
    // A uniform point on the 4-D unit sphere is a uniform rotation.
    for (;;) {
        Quaternion q{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        float sqrLength = Quaternion::Dot(q, q);
        if (sqrLength > 1e-6f && sqrLength <= 1.0f) return Quaternion::Normalize(q);
    }
}
