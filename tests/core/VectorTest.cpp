/*
 * Checks the arithmetic, geometry and motion helpers of the two-, three- and four-component
 * vectors with small inputs whose results can be worked out by hand. Most checks compare through
 * Near or the vectors' own ==, which forgives tiny differences, and a few compare single
 * components exactly. The tests share no state, but the damping tests carry a position and a
 * velocity from frame to frame, because each call continues from what the last one left behind.
 */
#include <gtest/gtest.h>

#include "MathAsserts.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/core/Vector4.h"

// With x right, y up and z forward, the usual cross product formula gives right × up = (0, 0, 1).
// Swapping the operands would flip the sign, so the order in each line matters.
TEST(Vector3Test, AxesFormALeftHandedFrame) {
    EXPECT_EQ(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward);
    EXPECT_EQ(Vector3::Cross(Vector3::up, Vector3::forward), Vector3::right);
    EXPECT_EQ(Vector3::Cross(Vector3::forward, Vector3::right), Vector3::up);
    EXPECT_EQ(Vector3::left, -Vector3::right);
    EXPECT_EQ(Vector3::down, -Vector3::up);
    EXPECT_EQ(Vector3::back, -Vector3::forward);
    EXPECT_EQ(Vector3::one - Vector3::one, Vector3::zero);
    // The cross products alone would also hold if the three axes were swapped round in a cycle, so
    // this ties each name to its component. It also needs the constants to be usable at compile
    // time.
    static_assert(Vector3::forward.z == 1 && Vector3::up.y == 1 && Vector3::right.x == 1);
}

// The length of (3, 4, 0) is 5, which gives (0.6, 0.8, 0). Very short vectors become zero, so no
// caller gets a direction made of rounding noise or a division by zero.
TEST(Vector3Test, NormalizingGivesUnitLengthOrZero) {
    struct Case {
        Vector3 input;
        Vector3 expected;
    };
    const Case cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, 0, -7}, Vector3::back},
        {{2e-6f, 0, 0}, Vector3::zero},  // below the 1e-5 cut-off
        {Vector3::zero, Vector3::zero},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(c.input.normalized(), c.expected)) << c.input.ToString();
        // The member Normalize changes its object, so it works on a copy of the const row. The
        // three spellings must agree.
        Vector3 inPlace = c.input;
        inPlace.Normalize();
        EXPECT_TRUE(Near(inPlace, c.expected));
        EXPECT_TRUE(Near(Vector3::Normalize(c.input), c.expected));
    }
    // 1 + 4 + 4 = 9, whose root is 3.
    EXPECT_FLOAT_EQ(Vector3(1, 2, 2).magnitude(), 3);
    EXPECT_FLOAT_EQ(Vector3(1, 2, 2).sqrMagnitude(), 9);
}

// An offset of 6e-6 on one axis still counts as equal and 2e-5 does not. EXPECT_EQ on whole
// vectors in the other tests therefore allows the same slack. Both operators are checked on both
// sides of the limit, since == and != have to stay opposites.
TEST(Vector3Test, EqualityToleratesOnlyTinyDifferences) {
    Vector3 a{1, 2, 3};
    EXPECT_TRUE(a == a + Vector3(6e-6f, 0, 0));
    EXPECT_FALSE(a != a + Vector3(0, 6e-6f, 0));
    EXPECT_FALSE(a == a + Vector3(0, 0, 2e-5f));
    EXPECT_TRUE(a != a + Vector3(2e-5f, 0, 0));
}

// Reversing the axis reverses the sign, and the lengths of the inputs do not matter, as (0, 0, 5)
// shows. Opposite directions give +180, and a zero vector gives 0 instead of NaN. The tiny angle
// at the end has a cosine of about 1 - 5e-9, closer to 1 than a float can tell.
TEST(Vector3Test, AnglesAreInDegreesAndSignedAboutTheAxis) {
    struct Case {
        Vector3 from, to, axis;
        float signedAngle;
    };
    const Case cases[] = {
        {Vector3::forward, Vector3::right, Vector3::up, 90},  // turning right is positive about up
        {Vector3::forward, Vector3::left, Vector3::up, -90}, {Vector3::forward, Vector3::right, Vector3::down, -90},
        {Vector3::forward, {1, 0, 1}, Vector3::up, 45},      {Vector3::forward, Vector3::back, Vector3::up, 180},
        {Vector3::forward, {0, 0, 5}, Vector3::up, 0},       {Vector3::forward, {0, 1, -1}, Vector3::right, -135},
        {Vector3::zero, Vector3::forward, Vector3::up, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, c.axis), c.signedAngle, 1e-4f) << c.to.ToString();
        // The unsigned angle takes no axis, so it must equal the size of the signed one in every
        // row.
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), Mathf::Abs(c.signedAngle), 1e-4f) << c.to.ToString();
    }
    // An acos-based angle rounds this to 0 in float.
    EXPECT_NEAR(Vector3::Angle(Vector3::forward, {1e-4f, 0, 1}), 1e-4f * Mathf::Rad2Deg, 1e-7f);
}

TEST(Vector3Test, ProjectionAndReflection) {
    Vector3 v{1, 2, 3};
    // The length of the target direction cancels out: v · (0, 5, 0) = 10, divided by 25 and
    // multiplied by 5 gives 2.
    EXPECT_TRUE(Near(Vector3::Project(v, Vector3::up * 5), {0, 2, 0}));
    EXPECT_TRUE(Near(Vector3::Project(v, {1, 1, 0}), {1.5f, 1.5f, 0}));
    // The squared length of a zero direction would be a zero divisor, so the expected result is
    // zero and not NaN.
    EXPECT_TRUE(Near(Vector3::Project(v, Vector3::zero), Vector3::zero));
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane(v, Vector3::up * 3), {1, 0, 3}));
    // Reflection takes away twice the part along the unit normal: the dot product is -1, so 2 is
    // added to y. The next line has a normal facing along the opposite axis, which works the same
    // way.
    EXPECT_TRUE(Near(Vector3::Reflect({1, -1, 0}, Vector3::up), {1, 1, 0}));
    EXPECT_TRUE(Near(Vector3::Reflect({0, 0, 2}, Vector3::back), {0, 0, -2}));
}

TEST(Vector3Test, InterpolationAndStepping) {
    Vector3 a{0, 10, 0};
    Vector3 b{10, 0, 4};
    EXPECT_TRUE(Near(Vector3::Lerp(a, b, 0.25f), {2.5f, 7.5f, 1}));
    // Lerp holds its factor within 0 to 1, so 3 ends at b and -1 at a. LerpUnclamped with 2 goes
    // on past b to a + 2(b - a).
    EXPECT_TRUE(Near(Vector3::Lerp(a, b, 3), b));
    EXPECT_TRUE(Near(Vector3::Lerp(a, b, -1), a));
    EXPECT_TRUE(Near(Vector3::LerpUnclamped(a, b, 2), {20, -10, 8}));

    EXPECT_TRUE(Near(Vector3::MoveTowards(Vector3::zero, {10, 0, 0}, 3), {3, 0, 0}));
    // The step equals the distance, 5. Comparing the float x directly avoids the tolerance of the
    // vectors' ==.
    EXPECT_EQ(Vector3::MoveTowards(Vector3::zero, {3, 4, 0}, 5).x, 3);  // lands exactly on the target
    // Start and target coincide, so there is no direction to divide out and the point has to stay
    // put.
    EXPECT_TRUE(Near(Vector3::MoveTowards({1, 1, 1}, {1, 1, 1}, 2), {1, 1, 1}));

    EXPECT_TRUE(Near(Vector3::ClampMagnitude({3, 4, 0}, 2.5f), {1.5f, 2, 0}));
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({3, 4, 0}, 6), {3, 4, 0}));

    // Min and Max work on each component alone, so the result can differ from both inputs, as (1,
    // 0, -2) does.
    EXPECT_TRUE(Near(Vector3::Min({1, 5, -2}, {3, 0, -1}), {1, 0, -2}));
    EXPECT_TRUE(Near(Vector3::Max({1, 5, -2}, {3, 0, -1}), {3, 5, -1}));
    EXPECT_TRUE(Near(Vector3::Scale({1, 2, 3}, {2, -1, 0.5f}), {2, -2, 1.5f}));
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5);
}

TEST(Vector3Test, SmoothDampSettlesWithoutOvershootAndRespectsMaxSpeed) {
    const float dt = 1.0f / 60.0f;
    const Vector3 start = Vector3::zero;
    const Vector3 target{10, 0, 5};
    // SmoothDamp reads and rewrites the velocity passed in, so the same variable has to go into
    // each call of a run.
    Vector3 current = start;
    Vector3 velocity;
    // 180 frames at 1/60 s make 3 seconds, ten times the smoothing time, which is ample for
    // settling.
    for (int frame = 0; frame < 180; ++frame) {
        current = Vector3::SmoothDamp(current, target, velocity, 0.3f, Mathf::Infinity, dt);
        // The dot product turns negative once the remaining way points back towards the start,
        // that is, after an overshoot.
        ASSERT_GE(Vector3::Dot(target - current, target - start), 0) << "passed the target at frame " << frame;
    }
    EXPECT_TRUE(Near(current, target, 1e-2f));
    EXPECT_LT(velocity.magnitude(), 0.1f);

    // Far away, the speed limit takes over and the speed approaches it from below.
    current = start;
    // The first run leaves its own velocity behind, which would otherwise leak into this one.
    velocity = Vector3::zero;
    float speed = 0;
    // In 5 seconds at 2 units per second the point covers at most about 10 of 100 units, so the
    // limit stays in force to the last frame.
    for (int frame = 0; frame < 300; ++frame) {
        Vector3 next = Vector3::SmoothDamp(current, {100, 0, 0}, velocity, 0.3f, 2.0f, dt);
        // Speed is taken from the distance really moved and not from the reported velocity. The
        // bound leaves 0.1% for rounding.
        speed = Vector3::Distance(next, current) / dt;
        ASSERT_LE(speed, 2.0f * 1.001f);
        current = next;
    }
    EXPECT_GT(speed, 1.9f);

    // At 100 units per second one frame covers about 1.67 units, past a target 1 unit away. The
    // result must stop on the target and drop the velocity.
    velocity = {100, 0, 0};
    Vector3 arrived = Vector3::SmoothDamp(Vector3::zero, Vector3::right, velocity, 0.25f, Mathf::Infinity, dt);
    EXPECT_TRUE(Near(arrived, Vector3::right));
    EXPECT_TRUE(Near(velocity, Vector3::zero));

    // With a time step of zero nothing may move, and a division by the step must not let NaN in.
    Vector3 still = Vector3::SmoothDamp({1, 2, 3}, target, velocity, 0.3f, Mathf::Infinity, 0);
    EXPECT_TRUE(Near(still, {1, 2, 3}));
}

TEST(Vector3Test, TextIndexingAndConversions) {
    EXPECT_EQ(Vector3(1, 2, 3).ToString(), "(1.00, 2.00, 3.00)");
    // A small negative that rounds to zero prints without its sign. The float nearest -12.345 lies
    // slightly beyond the tie, so it rounds to -12.35.
    EXPECT_EQ(Vector3(-0.001f, 2.5f, -12.345f).ToString(), "(0.00, 2.50, -12.35)");
    EXPECT_EQ(Vector2(0.5f, -1).ToString(), "(0.50, -1.00)");
    EXPECT_EQ(Vector4(1, 2, 3, 4).ToString(), "(1.00, 2.00, 3.00, 4.00)");

    Vector3 v{1, 2, 3};
    // Writing through the index has to reach the component itself and leave its neighbours alone.
    v[1] = 7;
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 7);
    EXPECT_EQ(v[2], 3);

    // Going up a dimension fills z with 0, going down drops the last component, and a Vector4
    // takes its w explicitly.
    Vector3 lifted(Vector2(4, 5));
    EXPECT_TRUE(Near(lifted, {4, 5, 0}));
    Vector2 flat(Vector3(4, 5, 6));
    EXPECT_EQ(flat, Vector2(4, 5));
    Vector4 point(Vector3(1, 2, 3), 1);
    EXPECT_EQ(point, Vector4(1, 2, 3, 1));
    EXPECT_TRUE(Near(Vector3(point), {1, 2, 3}));
}

TEST(Vector3Test, OperatorsCombineComponentwise) {
    Vector3 v{1, -2, 3};
    EXPECT_TRUE(Near(v + Vector3(1, 1, 1), {2, -1, 4}));
    EXPECT_TRUE(Near(v - Vector3(1, 1, 1), {0, -3, 2}));
    EXPECT_TRUE(Near(2 * v, {2, -4, 6}));
    EXPECT_TRUE(Near(v * 2, {2, -4, 6}));
    EXPECT_TRUE(Near(v / 2, {0.5f, -1, 1.5f}));
    // Each operator works on the result of the last: (2, -1, 4), then (6, -3, 12), then (6, -3,
    // 0), then (3, -1.5, 0).
    v += Vector3::one;
    v *= 3;
    v -= Vector3(0, 0, 12);
    v /= 2;
    EXPECT_TRUE(Near(v, {3, -1.5f, 0}));
}

// Right to up is +90 and the reverse -90. The unsigned Angle has no direction, so (-1, -1), which
// lies 135 degrees clockwise from right, gives plain 135.
TEST(Vector2Test, AnglesCountCounterClockwise) {
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right, Vector2::up), 90, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::up, Vector2::right), -90, 1e-4f);
    EXPECT_NEAR(Vector2::Angle(Vector2::right, {-1, -1}), 135, 1e-4f);
    EXPECT_EQ(Vector2::Perpendicular(Vector2::right), Vector2::up);
    EXPECT_EQ(Vector2::Reflect({1, -1}, Vector2::up), Vector2(1, 1));
    EXPECT_EQ(Vector2(3, 4).normalized(), Vector2(0.6f, 0.8f));
    EXPECT_EQ(Vector2(1e-6f, 0).normalized(), Vector2::zero);
    EXPECT_EQ(Vector2::ClampMagnitude({6, 8}, 5), Vector2(3, 4));
    EXPECT_EQ(Vector2::MoveTowards({0, 0}, {0, 10}, 4), Vector2(0, 4));
}

TEST(Vector2Test, SmoothDampReachesTarget) {
    Vector2 current;
    Vector2 velocity;
    // 240 steps of 0.02 s are 4.8 seconds, 24 times the smoothing time.
    for (int frame = 0; frame < 240; ++frame)
        current = Vector2::SmoothDamp(current, {-4, 3}, velocity, 0.2f, 100, 0.02f);
    EXPECT_LT(Vector2::Distance(current, {-4, 3}), 1e-3f);
}

// 1 + 4 + 4 + 16 = 25 makes the length 5. A step of 2.5 is then half the way, which is why
// MoveTowards and Lerp at 0.5 expect the same point.
TEST(Vector4Test, MetricsAndProjection) {
    Vector4 v{1, 2, 2, 4};
    EXPECT_FLOAT_EQ(v.magnitude(), 5);
    EXPECT_EQ(v.normalized(), Vector4(0.2f, 0.4f, 0.4f, 0.8f));
    EXPECT_EQ(Vector4(0, 0, 0, 1e-6f).normalized(), Vector4::zero);
    EXPECT_FLOAT_EQ(Vector4::Dot(v, Vector4::one), 9);
    // The dot product is 8 and the squared length 4, so the direction is doubled, from w = 2 to w
    // = 4.
    EXPECT_EQ(Vector4::Project(v, {0, 0, 0, 2}), Vector4(0, 0, 0, 4));
    EXPECT_EQ(Vector4::Lerp(Vector4::zero, v, 0.5f), Vector4(0.5f, 1, 1, 2));
    EXPECT_EQ(Vector4::MoveTowards(Vector4::zero, v, 2.5f), Vector4(0.5f, 1, 1, 2));
    EXPECT_EQ(v[3], 4);
}
