/*
 * Implements rounding, wrapping, angle, easing and noise helpers on floats. Conversions to int all
 * end in one saturating cast. The angle functions build on each other: Repeat wraps a value,
 * DeltaAngle uses it to find the short way round, and LerpAngle and MoveTowardsAngle apply that
 * difference. PerlinNoise hashes the four lattice corners around a point into gradients and blends
 * their contributions. No state is kept between calls; the velocity SmoothDamp carries on belongs
 * to the caller.
 */
#include "platform/core/Mathf.h"

#include <cstdint>

namespace {

int SaturatingToInt(float f) {
    if (std::isnan(f)) return 0;
    // The largest int has no exact float, so the test is against 2^31, the first value that does
    // not fit. -2^31 is exact and fits, hence the strict comparison below. Casting a value out of
    // range would be undefined.
    if (f >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (f < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(f);
}

// Floats beyond 2^24 are integers, so wrapping the lattice into 32 bits only repeats the pattern far away.
uint32_t WrapLattice(float integral) {
    double wrapped = std::fmod(static_cast<double>(integral), 4294967296.0);
    // fmod keeps the sign of its input, so -1 becomes 4294967295. Adding 1 to that wraps to 0,
    // which keeps cells on both sides of zero joined.
    if (wrapped < 0) wrapped += 4294967296.0;
    return static_cast<uint32_t>(wrapped);
}

uint32_t HashLattice(uint32_t ix, uint32_t iy) {
    // Unsigned overflow is wanted here. The shifts fold high bits into the low ones, because
    // Gradient looks only at the lowest three.
    uint32_t h = ix * 0x8DA6B343u ^ iy * 0xD8163841u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Dot product of (dx, dy) with one of eight unit gradients 45 degrees apart.
float Gradient(uint32_t hash, float dx, float dy) {
    // The square root of 1/2, which gives the diagonal gradients unit length.
    constexpr float d = 0.70710678f;
    switch (hash & 7u) {
        case 0:
            return dx;
        case 1:
            return -dx;
        case 2:
            return dy;
        case 3:
            return -dy;
        case 4:
            return (dx + dy) * d;
        case 5:
            return (dy - dx) * d;
        case 6:
            return (dx - dy) * d;
        default:
            return -(dx + dy) * d;
    }
}

// Quintic fade: zero first and second derivatives at the lattice keep the noise smooth across cells.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

}  // namespace

int Mathf::FloorToInt(float f) { return SaturatingToInt(std::floor(f)); }
int Mathf::CeilToInt(float f) { return SaturatingToInt(std::ceil(f)); }

float Mathf::Round(float f) {
    // Not nearbyint: that depends on the current FP rounding mode, and replays must not.
    float below = std::floor(f);
    float fraction = f - below;  // exact for every float
    if (fraction > 0.5f) return below + 1.0f;
    if (fraction < 0.5f) return below;
    // Only exact halves (and non-finite input) get here. 2.5 has the even floor 2 and stays there,
    // while -2.5 has the odd floor -3 and goes up to -2.
    return std::fmod(below, 2.0f) == 0.0f ? below : below + 1.0f;
}

int Mathf::RoundToInt(float f) { return SaturatingToInt(Round(f)); }

float Mathf::Min(std::initializer_list<float> values) {
    if (values.size() == 0) return 0;
    float result = *values.begin();
    for (float v : values) result = Min(result, v);
    return result;
}

int Mathf::Min(std::initializer_list<int> values) {
    if (values.size() == 0) return 0;
    int result = *values.begin();
    for (int v : values) result = Min(result, v);
    return result;
}

float Mathf::Max(std::initializer_list<float> values) {
    if (values.size() == 0) return 0;
    float result = *values.begin();
    for (float v : values) result = Max(result, v);
    return result;
}

int Mathf::Max(std::initializer_list<int> values) {
    if (values.size() == 0) return 0;
    int result = *values.begin();
    for (int v : values) result = Max(result, v);
    return result;
}

// floor makes negatives wrap upwards: -30 with length 360 gives -30 + 360 = 330. The clamp catches
// rounding that lands just outside the range, so the result can equal length.
float Mathf::Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }

float Mathf::PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    // With length 3, t = 4 is one past the turning point and comes back as 3 - 1 = 2.
    return length - Abs(t - length);
}

float Mathf::DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    // From 350 to 10 the wrapped difference is 20; from 10 to 350 it is 340, which becomes -20.
    // Exactly 180 stays positive.
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

// The result is not wrapped: halfway from 350 to 10 is 360, not 0.
float Mathf::LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float Mathf::MoveTowards(float current, float target, float maxDelta) {
    // Returning the target itself stops the step from overshooting and ends on the exact value.
    if (Abs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    // Aims at the target's equivalent nearest to current: from 350 towards 10 with a step of 5, it
    // moves towards 370 and gives 355.
    return MoveTowards(current, current + delta, maxDelta);
}

// At 1000 the tolerance is 0.001. The comparison is strict, so the Epsilon term is what lets two
// zeros compare equal.
bool Mathf::Approximately(float a, float b) { return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f); }

float Mathf::SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = t * t * (3.0f - 2.0f * t);
    return to * t + from * (1.0f - t);
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
    // Written as a negation so that a NaN deltaTime also returns early.
    if (!(deltaTime > 0)) return current;
    // Closed-form step of a critically damped spring; the exponential decay uses a cheap Pade-style fit.
    smoothTime = Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Stands in for exp(-x): at x = 0.4 it gives 1 / 1.49184 = 0.6703, the same to four digits.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    // Limits speed by shortening the distance the spring sees; the real target is kept aside for
    // the overshoot test.
    float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;
    float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Both sides agree when the step has reached or passed the target. From 0 towards 10, an
    // output of 10.2 snaps to 10 and drops the velocity, while 6 is kept.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        currentVelocity = 0;
    }
    return output;
}

float Mathf::PerlinNoise(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    float fx = std::floor(x);
    float fy = std::floor(y);
    uint32_t ix = WrapLattice(fx);
    uint32_t iy = WrapLattice(fy);
    float dx = x - fx;
    float dy = y - fy;
    // Each corner's gradient is dotted with the offset from that corner to the point, hence the 1
    // subtracted for the far corners. On integer coordinates the near offset and both fades are 0,
    // so the result is 0.5.
    float n00 = Gradient(HashLattice(ix, iy), dx, dy);
    float n10 = Gradient(HashLattice(ix + 1, iy), dx - 1.0f, dy);
    float n01 = Gradient(HashLattice(ix, iy + 1), dx, dy - 1.0f);
    float n11 = Gradient(HashLattice(ix + 1, iy + 1), dx - 1.0f, dy - 1.0f);
    float u = Fade(dx);
    float v = Fade(dy);
    float n = LerpUnclamped(LerpUnclamped(n00, n10, u), LerpUnclamped(n01, n11, u), v);
    // With unit gradients |n| <= sqrt(1/2); this maps that range onto 0..1.
    return Clamp01(0.5f + n * 0.70710678f);
}
