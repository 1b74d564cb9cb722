#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "MathAsserts.h"
#include "platform/core/Random.h"

namespace {

// A mix of every kind of draw, so a change to any mapping shows up.
std::vector<float> Draws(int count) {
    std::vector<float> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(Random::value());
        values.push_back(static_cast<float>(Random::Range(-50, 50)));
        values.push_back(Random::Range(-2.0f, 8.0f));
        values.push_back(Random::insideUnitSphere().x);
        values.push_back(Random::rotation().w);
    }
    return values;
}

}  // namespace

TEST(RandomTest, GeneratorIsMarsagliasXorshift128) {
    // The reference state and first output published with the algorithm.
    Random::SetState({123456789u, 362436069u, 521288629u, 88675123u});
    EXPECT_EQ(Random::NextUInt(), 3701687786u);
}

TEST(RandomTest, SeedsReproduceSequences) {
    Random::InitState(42);
    std::vector<float> first = Draws(50);
    Random::InitState(42);
    EXPECT_EQ(Draws(50), first);
    Random::InitState(43);
    EXPECT_NE(Draws(50), first);

    Random::InitState(7);
    Draws(3);
    RandomState saved = Random::GetState();
    std::vector<float> afterSave = Draws(20);
    Random::SetState(saved);
    EXPECT_EQ(Draws(20), afterSave);

    Random::SetState(RandomState{});
    EXPECT_NE(Random::GetState(), RandomState{});
    EXPECT_NE(Random::NextUInt(), 0u);
}

TEST(RandomTest, DefaultStateIsTheDefaultSeed) {
    // Runs in a freshly started copy of this program, where nothing has drawn yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RandomState fresh = Random::GetState();
            Random::InitState(Random::defaultSeed);
            std::exit(fresh == Random::GetState() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RandomTest, IntRangeExcludesTheUpperBound) {
    Random::InitState(1);
    int counts[10] = {};
    for (int i = 0; i < 20000; ++i) {
        int r = Random::Range(0, 10);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 10);
        ++counts[r];
    }
    for (int count : counts) {
        EXPECT_GT(count, 1800);
        EXPECT_LT(count, 2200);
    }
    for (int i = 0; i < 1000; ++i) {
        int r = Random::Range(-3, -1);
        ASSERT_TRUE(r == -3 || r == -2) << r;
        ASSERT_NE(Random::Range(INT_MIN, INT_MAX), INT_MAX);
    }
    // A span of 3 * 2^29: a plain modulo of 32 random bits would put 75% of draws below 2^30 instead of 2/3.
    int below = 0;
    for (int i = 0; i < 20000; ++i) below += Random::Range(0, 1610612736) < 1073741824;
    EXPECT_NEAR(below / 20000.0, 2.0 / 3.0, 0.015);

    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(7, 3), 7);
}

TEST(RandomTest, FloatRangeIncludesBothBounds) {
    // Crafted states whose next raw draw is all ones, then all zeros: value() must reach 1 and 0 exactly.
    Random::SetState({0, 1, 1, 0xFFFFE000u});
    EXPECT_EQ(Random::Range(2.0f, 5.0f), 5.0f);
    Random::SetState({0, 1, 1, 0xFFFFE000u});
    EXPECT_EQ(Random::value(), 1.0f);
    Random::SetState({0, 1, 1, 0});
    EXPECT_EQ(Random::Range(-0.7f, 0.9f), -0.7f);
    // a + (b - a) * 1 would give 0.89999992 here.
    Random::SetState({0, 1, 1, 0xFFFFE000u});
    EXPECT_EQ(Random::Range(-0.7f, 0.9f), 0.9f);

    Random::InitState(2);
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
        float v = Random::value();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 1);
        sum += v;
        float r = Random::Range(5.0f, 2.0f);  // reversed bounds still stay between them
        ASSERT_GE(r, 2);
        ASSERT_LE(r, 5);
    }
    EXPECT_NEAR(sum / 20000, 0.5, 0.01);
    static_assert(std::is_same_v<decltype(Random::Range(0, 1.5f)), float>);
    static_assert(std::is_same_v<decltype(Random::Range(0, 2)), int>);
}

TEST(RandomTest, GeometricSamplesAreUniform) {
    Random::InitState(3);
    const int n = 20000;
    int innerBall = 0, innerDisc = 0;
    Vector3 sphereSum, surfaceSum, forwardSum;
    for (int i = 0; i < n; ++i) {
        Vector3 p = Random::insideUnitSphere();
        ASSERT_LE(p.sqrMagnitude(), 1);
        innerBall += p.magnitude() < 0.5f;
        sphereSum += p;

        Vector2 c = Random::insideUnitCircle();
        ASSERT_LE(c.sqrMagnitude(), 1);
        innerDisc += c.magnitude() < 0.5f;

        Vector3 s = Random::onUnitSphere();
        ASSERT_NEAR(s.magnitude(), 1, 1e-5f);
        surfaceSum += s;

        Quaternion q = Random::rotation();
        ASSERT_NEAR(Quaternion::Dot(q, q), 1, 1e-5f);
        forwardSum += q * Vector3::forward;
    }
    // Half the radius holds an eighth of the ball and a quarter of the disc.
    EXPECT_NEAR(innerBall / double(n), 0.125, 0.01);
    EXPECT_NEAR(innerDisc / double(n), 0.25, 0.015);
    EXPECT_LT((sphereSum / n).magnitude(), 0.02f);
    EXPECT_LT((surfaceSum / n).magnitude(), 0.03f);
    EXPECT_LT((forwardSum / n).magnitude(), 0.03f);
}
