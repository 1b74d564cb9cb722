#pragma once

#include <cmath>
#include <initializer_list>
#include <limits>
#include <type_traits>

#include "platform/core/Time.h"

// Float maths for gameplay code. Angles are in degrees except for the raw trigonometry (Sin, Cos, ...), which
// takes radians like the C library.
struct Mathf {
    static constexpr float PI = 3.14159265358979f;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // The smallest positive float (a denormal). It is not a tolerance: compare with Approximately.
    static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();

    // Calls that mix an int with a float (Clamp(speed, 0, 100)) would otherwise be ambiguous between the int
    // and float overloads; these go to the float one, as gameplay code expects.
    template <typename... T>
    static constexpr bool kFloatCall = (std::is_arithmetic_v<T> && ...) && (std::is_floating_point_v<T> || ...);

    static float Sin(float radians) { return std::sin(radians); }
    static float Cos(float radians) { return std::cos(radians); }
    static float Tan(float radians) { return std::tan(radians); }
    static float Asin(float f) { return std::asin(f); }
    static float Acos(float f) { return std::acos(f); }
    static float Atan(float f) { return std::atan(f); }
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    static float Sqrt(float f) { return std::sqrt(f); }
    static float Pow(float f, float p) { return std::pow(f, p); }
    static float Exp(float power) { return std::exp(power); }
    static float Log(float f) { return std::log(f); }
    static float Log(float f, float base) { return std::log(f) / std::log(base); }
    static float Log10(float f) { return std::log10(f); }
    static float Floor(float f) { return std::floor(f); }
    static float Ceil(float f) { return std::ceil(f); }
    // Out-of-range results saturate to the int limits; NaN gives 0.
    static int FloorToInt(float f);
    static int CeilToInt(float f);
    // Halves go to the even neighbour: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
    static float Round(float f);
    static int RoundToInt(float f);

    static constexpr float Abs(float f) { return f < 0 ? -f : f; }
    static constexpr int Abs(int value) { return value < 0 ? -value : value; }
    template <typename T>
    requires kFloatCall<T>
    static constexpr float Abs(T f) { return Abs(static_cast<float>(f)); }

    static constexpr float Min(float a, float b) { return a < b ? a : b; }
    static constexpr int Min(int a, int b) { return a < b ? a : b; }
    template <typename A, typename B>
    requires kFloatCall<A, B>
    static constexpr float Min(A a, B b) { return Min(static_cast<float>(a), static_cast<float>(b)); }
    // An empty list gives 0.
    static float Min(std::initializer_list<float> values);
    static int Min(std::initializer_list<int> values);

    static constexpr float Max(float a, float b) { return a > b ? a : b; }
    static constexpr int Max(int a, int b) { return a > b ? a : b; }
    template <typename A, typename B>
    requires kFloatCall<A, B>
    static constexpr float Max(A a, B b) { return Max(static_cast<float>(a), static_cast<float>(b)); }
    static float Max(std::initializer_list<float> values);
    static int Max(std::initializer_list<int> values);

    // 1 for zero and positives, -1 for negatives.
    static constexpr float Sign(float f) { return f >= 0 ? 1.0f : -1.0f; }

    static constexpr float Clamp(float value, float min, float max) {
        return value < min ? min : (value > max ? max : value);
    }
    static constexpr int Clamp(int value, int min, int max) { return value < min ? min : (value > max ? max : value); }
    template <typename V, typename A, typename B>
    requires kFloatCall<V, A, B>
    static constexpr float Clamp(V value, A min, B max) {
        return Clamp(static_cast<float>(value), static_cast<float>(min), static_cast<float>(max));
    }
    static constexpr float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

    // t is clamped to 0..1.
    static constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // Where value lies between a and b, clamped to 0..1; 0 when a == b.
    static constexpr float InverseLerp(float a, float b, float value) {
        return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
    }
    // Interpolates angles (degrees) the short way around; t is clamped.
    static float LerpAngle(float a, float b, float t);
    static float MoveTowards(float current, float target, float maxDelta);
    // Like MoveTowards, but the target is reached the short way around 360 degrees.
    static float MoveTowardsAngle(float current, float target, float maxDelta);
    // Shortest signed difference target - current, in [-180, 180].
    static float DeltaAngle(float current, float target);
    // Wraps t into 0..length (a positive modulo).
    static float Repeat(float t, float length);
    // Bounces t between 0 and length.
    static float PingPong(float t, float length);
    // Equal within a relative tolerance of 1e-6 (and a few denormals near zero).
    static bool Approximately(float a, float b);
    // Hermite ease between from and to; t is clamped.
    static float SmoothStep(float from, float to, float t);
    // Critically damped spring toward target: never overshoots, keeps its velocity between calls. A
    // non-positive deltaTime leaves current and the velocity as they are.
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                            float maxSpeed = Infinity, float deltaTime = Time::deltaTime);
    // 2-D gradient noise in [0, 1], averaging 0.5. Deterministic and continuous; exactly 0.5 on integer
    // coordinates.
    static float PerlinNoise(float x, float y);
};
