#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/core/Quaternion.h"
#include "platform/core/RandomState.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

// The game's shared random sequence: xorshift128 with our own float and range mapping, so the same seed gives
// the same numbers on every platform and standard library (replays and ghosts rely on it). One sequence for
// the whole game, meant for the main thread.
struct Random {
    // The state before any InitState is the one InitState(defaultSeed) sets, so a fresh run is reproducible.
    static constexpr uint32_t defaultSeed = 0;

    static void InitState(uint32_t seed);
    static RandomState GetState();
    // An all-zero state would make xorshift return zeros forever; it is replaced by the default state.
    static void SetState(const RandomState& state);

    // The raw next 32 bits.
    static uint32_t NextUInt();
    // 0..1, both ends included.
    static float value();
    // minInclusive..maxExclusive - 1; maxExclusive <= minInclusive gives minInclusive.
    static int Range(int minInclusive, int maxExclusive);
    // Between the two, both included (in either order).
    static float Range(float minInclusive, float maxInclusive);
    // Range(0, 1.5f) and other mixed calls mean the float range.
    template <typename A, typename B>
    requires(std::is_arithmetic_v<A>&& std::is_arithmetic_v<B> &&
             (std::is_floating_point_v<A> || std::is_floating_point_v<B>)) static float Range(A minInclusive,
                                                                                              B maxInclusive) {
        return Range(static_cast<float>(minInclusive), static_cast<float>(maxInclusive));
    }

    // Uniform over the volume of the unit ball / the unit disc.
    static Vector3 insideUnitSphere();
    static Vector2 insideUnitCircle();
    // Uniform over the surface of the unit sphere.
    static Vector3 onUnitSphere();
    // Uniform over all rotations.
    static Quaternion rotation();

private:
    static RandomState state_;
};
