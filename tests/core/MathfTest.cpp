/*
 * Pins the scalar helpers of Mathf to known values: rounding, angle wrapping, interpolation,
 * damping and noise. Several tests loop over a local table and stream the input, so a failing row
 * can be identified. No test depends on another. SmoothDamp carries its state in the velocity
 * variable that the caller passes in, so its steps have to run in order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <type_traits>

#include "platform/core/Mathf.h"

TEST(MathfTest, RoundsHalvesToEven) {
    struct Case {
        float input;
        float expected;
    };
    // Ties go to the even neighbour. Two rows defeat rounding by adding 0.5 and flooring:
    // 0.49999997 + 0.5 rounds to 1 in float, and 8388609 (2^23 + 1) + 0.5 rounds to 8388610.
    const Case cases[] = {
        {2.5f, 2}, {3.5f, 4},   {-2.5f, -2},      {-3.5f, -4}, {0.5f, 0},          {1.5f, 2},      {2.4f, 2},
        {2.6f, 3}, {-2.6f, -3}, {0.49999997f, 0}, {-0.5f, 0},  {8388609, 8388609}, {1e20f, 1e20f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::Round(c.input), c.expected) << c.input;
        // 1e20 does not fit an int, so the cast in the expectation would be undefined; that row is
        // checked as a float only.
        if (Mathf::Abs(c.input) < 1e9f) {
            EXPECT_EQ(Mathf::RoundToInt(c.input), static_cast<int>(c.expected)) << c.input;
        }
    }
    // Out-of-range input saturates and NaN becomes 0, where a plain cast would be undefined.
    EXPECT_EQ(Mathf::RoundToInt(3e9f), INT_MAX);
    EXPECT_EQ(Mathf::RoundToInt(-3e9f), INT_MIN);
    EXPECT_EQ(Mathf::RoundToInt(NAN), 0);
    EXPECT_EQ(Mathf::FloorToInt(-1.5f), -2);
    EXPECT_EQ(Mathf::CeilToInt(-1.5f), -1);
    EXPECT_EQ(Mathf::FloorToInt(2.0f), 2);
    EXPECT_EQ(Mathf::CeilToInt(2.0001f), 3);
}

TEST(MathfTest, SignTreatsZeroAsPositive) {
    EXPECT_EQ(Mathf::Sign(0.0f), 1);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1);
    EXPECT_EQ(Mathf::Sign(3.5f), 1);
    EXPECT_EQ(Mathf::Sign(-1e-30f), -1);
}

TEST(MathfTest, AngleHelpersGoTheShortWay) {
    struct Delta {
        float current, target, expected;
    };
    // The result is the signed shortest turn: 350 to 10 is +20 across zero, not -340. Exactly half
    // a turn comes out as +180, also for 0 to 540, since 540 - 360 = 180.
    const Delta deltas[] = {
        {0, 90, 90},   {0, 270, -90}, {350, 10, 20},      {10, 350, -20}, {0, 180, 180},
        {0, 540, 180}, {1080, 0, 0},  {-720.5f, 0, 0.5f}, {45, -315, 0},  {179, -179, 2},
    };
    for (const Delta& d : deltas) {
        float delta = Mathf::DeltaAngle(d.current, d.target);
        EXPECT_NEAR(delta, d.expected, 1e-3f) << d.current << " -> " << d.target;
        EXPECT_GE(delta, -180);
        EXPECT_LE(delta, 180);
    }

    struct LerpCase {
        float a, b, t, expected;
    };
    // The clamped share of the short turn is added to a, and the sum is not wrapped: 350 + 0.5 *
    // 20 = 360, and 0 + 0.5 * -90 = -45.
    const LerpCase lerps[] = {
        {350, 10, 0.5f, 360}, {10, 350, 0.5f, 0}, {0, 270, 0.5f, -45}, {0, 90, 2, 90}, {0, 90, -1, 0},
    };
    for (const LerpCase& l : lerps)
        EXPECT_NEAR(Mathf::LerpAngle(l.a, l.b, l.t), l.expected, 1e-3f) << l.a << "," << l.b;

    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355, 1e-4f);
    // Only 20 degrees remain, less than the step of 30, so the target itself comes back, as 10 and
    // not 370.
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 30), 10, 1e-4f);
    EXPECT_NEAR(Mathf::MoveTowardsAngle(10, 350, 5), 5, 1e-4f);
}

TEST(MathfTest, RepeatAndPingPongWrap) {
    struct Case {
        float t, length, repeat, pingPong;
    };
    // Negative t wraps upwards: Repeat(-4, 3) is -4 + 2 * 3 = 2. PingPong folds a period of twice
    // the length: t = 4 with length 3 gives 3 - |4 - 3| = 2.
    const Case cases[] = {
        {0, 3, 0, 0},          {1, 3, 1, 1},  {3, 3, 0, 3},  {4, 3, 1, 2},        {6, 3, 0, 0},
        {7.5f, 3, 1.5f, 1.5f}, {-1, 3, 2, 1}, {-4, 3, 2, 2}, {370, 360, 10, 350}, {-10, 360, 350, 10},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.repeat, 1e-4f) << c.t;
        EXPECT_NEAR(Mathf::PingPong(c.t, c.length), c.pingPong, 1e-4f) << c.t;
    }
}

TEST(MathfTest, InterpolationClampsWhereItShould) {
    EXPECT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
    EXPECT_EQ(Mathf::InverseLerp(10, 20, 5), 0);
    EXPECT_EQ(Mathf::InverseLerp(10, 20, 25), 1);
    // Reversed bounds still work: (12 - 20) / (10 - 20) = 0.8.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(20, 10, 12), 0.8f);
    // Equal bounds would divide by zero; the answer is 0 even when the value lies beyond them.
    EXPECT_EQ(Mathf::InverseLerp(5, 5, 5), 0);
    EXPECT_EQ(Mathf::InverseLerp(5, 5, 9), 0);

    EXPECT_EQ(Mathf::Lerp(2, 4, 0.5f), 3);
    EXPECT_EQ(Mathf::Lerp(2, 4, 5), 4);
    EXPECT_EQ(Mathf::Lerp(2, 4, -5), 2);
    EXPECT_EQ(Mathf::LerpUnclamped(2, 4, 2), 6);
    EXPECT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5);
    // The curve is t * t * (3 - 2t): 0.0625 * 2.5 = 0.15625, times 10.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.25f), 1.5625f);
    EXPECT_EQ(Mathf::SmoothStep(0, 10, 2), 10);

    EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3);
    EXPECT_EQ(Mathf::MoveTowards(10, 0, 3), 7);
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 30), 10);
}

TEST(MathfTest, ClampMinMaxAcceptMixedArguments) {
    // Mixed int/float calls pick the float overload instead of failing to compile.
    static_assert(std::is_same_v<decltype(Mathf::Clamp(1.5f, 0, 1)), float>);
    static_assert(std::is_same_v<decltype(Mathf::Clamp(5, 0, 3)), int>);
    static_assert(std::is_same_v<decltype(Mathf::Min(2, 1.5)), float>);
    static_assert(std::is_same_v<decltype(Mathf::Abs(-2.5)), float>);
    EXPECT_EQ(Mathf::Clamp(1.5f, 0, 1), 1);
    EXPECT_EQ(Mathf::Clamp(-7, 0, 3), 0);
    EXPECT_EQ(Mathf::Clamp(0.25, 0, 1), 0.25f);
    EXPECT_EQ(Mathf::Clamp01(-0.1f), 0);
    EXPECT_EQ(Mathf::Min(2, 1.5), 1.5f);
    EXPECT_EQ(Mathf::Max(-3, -4), -3);
    EXPECT_EQ(Mathf::Min({3, 1, 2}), 1);
    EXPECT_EQ(Mathf::Max({1.5f, -2.0f, 7.25f}), 7.25f);
    // An empty list has no largest element and yields 0.
    EXPECT_EQ(Mathf::Max(std::initializer_list<int>{}), 0);
    EXPECT_EQ(Mathf::Abs(-4), 4);
}

TEST(MathfTest, ApproximatelyIsRelative) {
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    // The allowance grows with the operands: a gap of 0.5 passes at a million, while 1e-5 fails at
    // 1.
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(Mathf::Approximately(1e6f, 1e6f + 4));
    EXPECT_TRUE(Mathf::Approximately(0.0f, Mathf::Epsilon));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));
    EXPECT_GT(Mathf::Epsilon, 0);
    // With subnormals in use, a positive float halves to 0 only if it is the smallest there is.
    EXPECT_EQ(Mathf::Epsilon / 2, 0);
}

TEST(MathfTest, SmoothDampSettlesWithoutOvershoot) {
    float current = 0;
    float velocity = 0;
    // 200 frames of 0.02 make 4 seconds, sixteen smoothing times, which is ample to settle.
    for (int frame = 0; frame < 200; ++frame) {
        current = Mathf::SmoothDamp(current, 10, velocity, 0.25f, Mathf::Infinity, 0.02f);
        ASSERT_LE(current, 10) << frame;
    }
    EXPECT_NEAR(current, 10, 1e-3f);
    EXPECT_NEAR(velocity, 0, 1e-2f);

    // Moving away from the target at speed: it turns round without overshooting on the way back.
    current = 0;
    velocity = -20;
    float lowest = 0;
    for (int frame = 0; frame < 300; ++frame) {
        current = Mathf::SmoothDamp(current, 1, velocity, 0.25f, 5, 0.02f);
        lowest = Mathf::Min(lowest, current);
        ASSERT_LE(current, 1);
    }
    EXPECT_LT(lowest, -0.5f);
    EXPECT_NEAR(current, 1, 1e-3f);

    // Arriving fast, one step would carry it past the target; it stops there instead.
    velocity = 100;
    // At speed 100 a step of 0.02 covers about 2 units, twice the distance left. The velocity must
    // be cleared too, or the next call would carry on past the target.
    EXPECT_EQ(Mathf::SmoothDamp(0, 1, velocity, 0.25f, Mathf::Infinity, 0.02f), 1);
    EXPECT_EQ(velocity, 0);

    velocity = 3;
    // A zero time step changes neither value nor velocity, so a paused frame does no harm.
    EXPECT_EQ(Mathf::SmoothDamp(4, 10, velocity, 0.25f, Mathf::Infinity, 0), 4);
    EXPECT_EQ(velocity, 3);
}

TEST(MathfTest, PerlinNoiseIsSmoothBoundedAndRepeatable) {
    double sum = 0;
    double sumSquares = 0;
    int count = 0;
    float largestStep = 0;
    for (int i = 0; i < 200; ++i) {
        for (int j = 0; j < 200; ++j) {
            // The grid spans x from -37.3 to about -2.9 and y from 12.9 to about 54.9, so negative
            // coordinates are covered as well.
            float x = -37.3f + i * 0.173f;
            float y = 12.9f + j * 0.211f;
            float n = Mathf::PerlinNoise(x, y);
            ASSERT_GE(n, 0);
            ASSERT_LE(n, 1);
            sum += n;
            sumSquares += double(n) * n;
            ++count;
            largestStep = Mathf::Max(largestStep, Mathf::Abs(Mathf::PerlinNoise(x + 1e-3f, y) - n));
        }
    }
    double mean = sum / count;
    // Standard deviation, as the root of the mean square minus the squared mean.
    double spread = std::sqrt(sumSquares / count - mean * mean);
    EXPECT_NEAR(mean, 0.5, 0.03);
    EXPECT_GT(spread, 0.08);        // not flat
    EXPECT_LT(largestStep, 5e-3f);  // continuous: a 0.001 step never jumps

    // Gradient noise vanishes on the lattice.
    EXPECT_EQ(Mathf::PerlinNoise(3, 7), 0.5f);
    EXPECT_EQ(Mathf::PerlinNoise(-12, 0), 0.5f);
    // No hidden state: the same point gives the same bits whatever was sampled before.
    float first = Mathf::PerlinNoise(0.37f, 8.91f);
    Mathf::PerlinNoise(100.5f, -3.25f);
    EXPECT_EQ(Mathf::PerlinNoise(0.37f, 8.91f), first);
    // Swapping the coordinates must change the result, or the noise would be mirrored along the
    // diagonal.
    EXPECT_NE(Mathf::PerlinNoise(0.37f, 8.91f), Mathf::PerlinNoise(8.91f, 0.37f));
    EXPECT_EQ(Mathf::PerlinNoise(NAN, 1), 0.5f);
}
