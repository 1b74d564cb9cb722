/*
 * Fixes the conventions of Quaternion by example, then checks the ways to build, blend, invert and
 * read back rotations against them. Angles are in degrees, and a product applies its right-hand
 * factor first. As q and -q are the same rotation, results are compared by what they do to
 * vectors, and Euler angles around the circle. The single-angle accessors are held to a stricter
 * rule: they must match eulerAngles() bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "MathAsserts.h"
#include "platform/core/Quaternion.h"

namespace {

// Catches a division by a zero length, which would leave NaN or infinity in the components.
bool IsFinite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Angles compared on the circle, so 359.9999 matches 0.
void ExpectSameAngles(const Vector3& actual, const Vector3& expected, float tolerance) {
    // A failure is reported at this line and not at the caller's, so the message names the
    // component and prints the whole triple.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(Mathf::DeltaAngle(actual[i], expected[i]), 0, tolerance)
            << "component " << i << " of " << ::testing::PrintToString(actual);
}

}  // namespace

TEST(QuaternionTest, PositiveAnglesFollowTheLeftHandedConvention) {
    struct Case {
        Quaternion rotation;
        Vector3 input;
        Vector3 expected;
    };
    // The last row shows that a default-constructed Quaternion is the identity and not four zeros.
    const Case cases[] = {
        {Quaternion::AngleAxis(90, Vector3::up), Vector3::forward, Vector3::right},  // yaw turns right
        {Quaternion::Euler(0, 90, 0), Vector3::forward, Vector3::right},
        {Quaternion::Euler(0, -90, 0), Vector3::forward, Vector3::left},
        {Quaternion::AngleAxis(90, Vector3::right), Vector3::forward, Vector3::down},  // pitch noses down
        {Quaternion::AngleAxis(90, Vector3::forward), Vector3::right, Vector3::up},
        {Quaternion::AngleAxis(180, Vector3::up), Vector3::right, Vector3::left},
        {Quaternion::identity, {1, 2, 3}, {1, 2, 3}},
        {Quaternion(), {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) EXPECT_TRUE(Near(c.rotation * c.input, c.expected)) << c.rotation.ToString();
}

TEST(QuaternionTest, EulerRotatesAboutZThenXThenY) {
    // Worked by hand: the z rotation acts on the vector first, then x, then y.
    EXPECT_TRUE(Near(Quaternion::Euler(90, 90, 0) * Vector3::forward, Vector3::down));
    // Roll by 90 takes up to left, pitch is zero, and yaw by 90 takes left to forward. In the
    // opposite order, up would end as left.
    EXPECT_TRUE(Near(Quaternion::Euler(0, 90, 90) * Vector3::up, Vector3::forward));
    EXPECT_TRUE(Near(Quaternion::Euler(90, 0, 90) * Vector3::right, Vector3::forward));
    // Pitch 30 tips forward to (0, -0.5, 0.866); yaw 60 then splits 0.866 into x = 0.866 * sin 60°
    // = 0.75 and z = 0.866 * cos 60° = 0.433.
    EXPECT_TRUE(Near(Quaternion::Euler(30, 60, 0) * Vector3::forward, {0.75f, -0.5f, 0.4330127f}));

    const Vector3 angles[] = {{10, 20, 30}, {-45, 170, 80}, {90, 33, 12}, {300, -20, 190}};
    for (const Vector3& e : angles) {
        // Read from right to left: z, then x, then y. Changing the order of these factors changes
        // the convention.
        Quaternion composed = Quaternion::AngleAxis(e.y, Vector3::up) * Quaternion::AngleAxis(e.x, Vector3::right) *
                              Quaternion::AngleAxis(e.z, Vector3::forward);
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), composed)) << e.ToString();
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e.x, e.y, e.z), composed));
    }
}

TEST(QuaternionTest, EulerAnglesRoundTripIncludingGimbalLock) {
    // Rows crowd around a pitch of 90, where heading and roll merge into one angle and precision
    // is worst; others go past half a turn or sit just beside zero.
    const Vector3 angles[] = {
        {0, 0, 0},       {10, 20, 30},      {-30, 200, -10}, {100, 0, 0},          {180, 0, 0},     {45, 45, 45},
        {90, 0, 0},      {90, 30, 10},      {-90, 30, 10},   {270, 135, 0},        {89.9f, 40, 20}, {89.99f, 40, 20},
        {-89.99f, 5, 5}, {89.9999f, 0, 70}, {0, 359.9f, 0},  {0.001f, 0, -0.001f}, {60, -120, 270}, {-179, 1, 359},
    };
    for (const Vector3& input : angles) {
        Quaternion q = Quaternion::Euler(input);
        Vector3 e = q.eulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0) << input.ToString();
            // The upper bound is strict: a tiny negative angle plus 360 rounds to 360 in float,
            // and that has to come back as less.
            EXPECT_LT(e[i], 360) << input.ToString();
        }
        // The triple may differ from the input, as 100, 0, 0 reads back as 80, 180, 180, so the
        // rotations are compared instead. Equality by == lets 0.05 degrees pass; the SameRotation
        // check below notices about 0.006.
        EXPECT_TRUE(Quaternion::Euler(e) == q) << input.ToString() << " came back as " << e.ToString();
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q, 1e-4f)) << input.ToString();
    }
}

TEST(QuaternionTest, EulerAnglesPickTheCanonicalTriple) {
    struct Case {
        Vector3 input;
        Vector3 expected;
    };
    // Pitch is reported within 90 degrees of level, as 0 to 90 or 270 to 360. At 100 it becomes
    // 180 - 100 = 80 with heading and roll turned by 180. When locked, roll is set to 0 and
    // heading takes everything: 30 - 10 = 20 looking down, 30 + 10 = 40 looking up.
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}},  {{-30, 200, -10}, {330, 200, 350}},
        {{100, 0, 0}, {80, 180, 180}},  // pitch beyond vertical flips heading and roll
        {{90, 30, 10}, {90, 20, 0}},    // locked: only y - z matters
        {{-90, 30, 10}, {270, 40, 0}},  // locked the other way: y + z
    };
    for (const Case& c : cases) ExpectSameAngles(Quaternion::Euler(c.input).eulerAngles(), c.expected, 2e-3f);
}

// The single angles stand in for eulerAngles() in per-frame checks that replays depend on: the same bits,
// gimbal lock, unnormalized and zero quaternions included.
TEST(QuaternionTest, SingleEulerAnglesAreThoseOfTheTripleToTheBit) {
    std::vector<Quaternion> rotations = {Quaternion::identity, {0, 0, 0, 0}, {0.3f, -2, 0.5f, 4}, {0, 0, 0, -1}};
    for (const Vector3& e : {Vector3{90, 30, 10}, Vector3{-90, 30, 10}, Vector3{89.99f, 40, 20},
                             Vector3{0, -0.0001f, 0}, Vector3{100, 0, 0}, Vector3{180, 270, 90}, Vector3{0, 180, 0}})
        rotations.push_back(Quaternion::Euler(e));
    // And a spread over the whole sphere of orientations.
    for (int k = 0; k < 500; ++k) rotations.push_back(Quaternion::Euler(k * 37.3f, k * -71.9f + 5, k * 13.7f - 100));
    for (const Quaternion& q : rotations) {
        SCOPED_TRACE(q.ToString());
        const Vector3 all = q.eulerAngles();
        const float y = q.eulerAngleY(), z = q.eulerAngleZ();
        // Compares bytes because == would accept 0 for -0 and would reject a NaN that matches
        // itself.
        EXPECT_EQ(std::memcmp(&y, &all.y, sizeof y), 0) << y << " vs " << all.y;
        EXPECT_EQ(std::memcmp(&z, &all.z, sizeof z), 0) << z << " vs " << all.z;
    }
}

TEST(QuaternionTest, LookRotationAimsForwardAndKeepsUpUp) {
    Quaternion toRight = Quaternion::LookRotation(Vector3::right);
    EXPECT_TRUE(Near(toRight * Vector3::forward, Vector3::right));
    EXPECT_TRUE(Near(toRight * Vector3::up, Vector3::up));
    ExpectSameAngles(toRight.eulerAngles(), {0, 90, 0}, 1e-3f);

    Vector3 downhill = Vector3(0.3f, -1, 0.5f).normalized();
    Quaternion q = Quaternion::LookRotation(downhill, Vector3::up);
    EXPECT_TRUE(Near(q * Vector3::forward, downhill));
    // The up argument is only a hint: the result's up is tilted until it is perpendicular to
    // forward, so it is not Vector3::up here but still points upwards.
    Vector3 up = q * Vector3::up;
    EXPECT_GT(up.y, 0);
    EXPECT_NEAR(Vector3::Dot(up, downhill), 0, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(q * Vector3::right, Vector3::up), 0, 1e-5f);  // no roll

    // A hint pointing down rolls the view by half a turn and leaves forward alone.
    Quaternion upsideDown = Quaternion::LookRotation(Vector3::forward, Vector3::down);
    EXPECT_TRUE(Near(upsideDown * Vector3::up, Vector3::down));
    EXPECT_TRUE(Near(upsideDown * Vector3::forward, Vector3::forward));
}

TEST(QuaternionTest, LookRotationDegenerateInputsStayFinite) {
    struct Case {
        Vector3 forward, upwards;
    };
    // In each row forward is parallel or opposite to the up hint, or within 1e-7 of it, so their
    // cross product gives no usable sideways direction.
    const Case cases[] = {
        {Vector3::up, Vector3::up},   {Vector3::down, Vector3::up}, {{0, 3, 0}, Vector3::up},
        {{1e-7f, 1, 0}, Vector3::up}, {{1, 1, 1}, {2, 2, 2}},       {{-1, 0, -1}, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        Quaternion q = Quaternion::LookRotation(c.forward, c.upwards);
        EXPECT_TRUE(IsFinite(q)) << c.forward.ToString();
        EXPECT_TRUE(Near(q * Vector3::forward, c.forward.normalized(), 1e-4f)) << c.forward.ToString();
        // With no usable up it is the plain turn from +z, as FromToRotation gives.
        EXPECT_TRUE(SameRotation(q, Quaternion::FromToRotation(Vector3::forward, c.forward), 1e-4f))
            << c.forward.ToString();
    }
    // The shortest turn that lifts forward to up also tips up over to back.
    EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::up) * Vector3::up, Vector3::back));
    // A zero forward gives no direction at all and yields the identity. A zero up hint only has to
    // give a finite result here.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero), Quaternion::identity));
    EXPECT_TRUE(IsFinite(Quaternion::LookRotation(Vector3::right, Vector3::zero)));
}

TEST(QuaternionTest, FromToRotationTakesTheShortestTurn) {
    struct Case {
        Vector3 from, to;
        float degrees;
    };
    // Lengths do not count: (0, 0, 2) to (0, 0, 5) is no turn. Opposite vectors have no single
    // shortest turn, since any perpendicular axis will do, so the test checks where the vector
    // lands and the 180 degrees, not the axis.
    const Case cases[] = {
        {Vector3::forward, Vector3::right, 90}, {Vector3::up, {1, 1, 0}, 45},         {{0, 0, 2}, {0, 0, 5}, 0},
        {Vector3::forward, Vector3::back, 180}, {Vector3::right, Vector3::left, 180}, {{1, 2, 3}, {-1, -2, -3}, 180},
    };
    for (const Case& c : cases) {
        Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_TRUE(IsFinite(q));
        EXPECT_TRUE(Near(q * c.from.normalized(), c.to.normalized(), 1e-5f)) << c.to.ToString();
        EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, q), c.degrees, 1e-3f) << c.to.ToString();
    }
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(Vector3::zero, Vector3::up), Quaternion::identity));
}

TEST(QuaternionTest, InterpolationMidpointsTakeTheShortWay) {
    Quaternion a = Quaternion::identity;
    Quaternion b = Quaternion::AngleAxis(90, Vector3::up);
    // Its dot product with a is negative, about -0.707. Blending straight towards it would go the
    // long way round and reach -135 degrees at the midpoint instead of 45, so one end has to be
    // negated first.
    Quaternion negatedB{-b.x, -b.y, -b.z, -b.w};  // the same rotation with the opposite sign
    Quaternion half = Quaternion::AngleAxis(45, Vector3::up);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), half));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 0.5f), half));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, negatedB, 0.5f), half));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, negatedB, 0.5f), half));
    // Slerp turns at an even rate, so a quarter of 90 is 22.5. Lerp matches it at the midpoint by
    // symmetry but drifts slightly elsewhere, so it is not held to this value.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.25f), Quaternion::AngleAxis(22.5f, Vector3::up)));

    // 170 and -170 are 20 degrees apart: the midpoint is 180, not 0.
    Quaternion across =
        Quaternion::Slerp(Quaternion::AngleAxis(170, Vector3::up), Quaternion::AngleAxis(-170, Vector3::up), 0.5f);
    EXPECT_TRUE(SameRotation(across, Quaternion::AngleAxis(180, Vector3::up), 1e-4f));

    // Slerp and Lerp clamp t to 0..1. SlerpUnclamped keeps turning: twice 90 is 180.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2), b));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, -1), a));
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2), Quaternion::AngleAxis(180, Vector3::up), 1e-4f));
    Quaternion lerped = Quaternion::Lerp(a, Quaternion::AngleAxis(120, Vector3::right), 0.3f);
    // The plain blend is shorter than a unit quaternion: 0.7² + 0.3² + 2 * 0.7 * 0.3 * 0.5 = 0.79
    // for the squared length. Lerp therefore has to normalize.
    EXPECT_NEAR(Quaternion::Dot(lerped, lerped), 1, 1e-5f);
}

TEST(QuaternionTest, InverseUndoesTheRotation) {
    Quaternion q = Quaternion::Euler(35, -120, 10);
    Vector3 v{1, -2, 0.5f};
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::identity));
    EXPECT_TRUE(SameRotation(Quaternion::Inverse(q) * q, Quaternion::identity));
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * v), v));
    // (a * b) applies b first, so its inverse applies a's inverse first.
    Quaternion r = Quaternion::AngleAxis(50, {1, 1, 0});
    EXPECT_TRUE(SameRotation(Quaternion::Inverse(q * r), Quaternion::Inverse(r) * Quaternion::Inverse(q)));
    // Rotating by a product equals rotating by r and then by q.
    EXPECT_TRUE(Near((q * r) * v, q * (r * v)));
}

TEST(QuaternionTest, AnglesBetweenRotationsAndStepping) {
    Quaternion target = Quaternion::AngleAxis(90, Vector3::up);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, target), 90, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(target, Quaternion{-target.x, -target.y, -target.z, -target.w}), 0, 1e-3f);
    // Here w is cos(0.005°), about 1 - 4e-9, which a float rounds to 1. An arccosine of the dot
    // product alone would answer 0 and miss the tolerance.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Quaternion::AngleAxis(0.01f, Vector3::up)), 0.01f, 1e-4f);
    // 300 degrees one way is 60 the other, and the smaller angle is reported.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Quaternion::AngleAxis(300, Vector3::right)), 60, 1e-3f);

    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(Quaternion::identity, target, 30),
                             Quaternion::AngleAxis(30, Vector3::up)));
    // A step larger than the 90 degrees left stops at the target. With nothing left to turn, as in
    // the next check, the result stays there instead of dividing by a zero angle.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(Quaternion::identity, target, 120), target));
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(target, target, 5), target));
}

TEST(QuaternionTest, AngleAxisRoundTrip) {
    float angle = 0;
    Vector3 axis;
    Quaternion::AngleAxis(70, {1, 2, 3}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 70, 1e-4f);
    EXPECT_TRUE(Near(axis, Vector3(1, 2, 3).normalized()));

    // A negative angle comes back positive with the axis reversed, which is the same rotation.
    Quaternion::AngleAxis(-70, {1, 2, 3}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 70, 1e-4f);
    EXPECT_TRUE(Near(axis, -Vector3(1, 2, 3).normalized()));

    // The identity has no axis of its own, so a fixed unit axis is returned and callers can still
    // use it as a direction.
    Quaternion::identity.ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0);
    EXPECT_TRUE(Near(axis, Vector3::right));

    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(45, Vector3::zero), Quaternion::identity));
}

TEST(QuaternionTest, EqualityComparesRotationsAndNormalizeHandlesZero) {
    Quaternion q = Quaternion::Euler(10, 20, 30);
    EXPECT_TRUE(q == Quaternion(-q.x, -q.y, -q.z, -q.w));
    // Equality has a tolerance: 0.05 degrees counts as equal, 0.5 does not. It is therefore not
    // transitive, as ten equal steps of 0.05 can add up to an unequal rotation.
    EXPECT_TRUE(q == q * Quaternion::AngleAxis(0.05f, Vector3::up));
    EXPECT_TRUE(q != q * Quaternion::AngleAxis(0.5f, Vector3::up));

    // The length is sqrt(9 + 16) = 5, giving 0.6 and 0.8. A zero quaternion has no length to
    // divide by and becomes the identity.
    Quaternion scaled{0, 0, 3, 4};
    EXPECT_TRUE(SameRotation(scaled.normalized(), {0, 0, 0.6f, 0.8f}));
    EXPECT_TRUE(SameRotation(Quaternion::Normalize({0, 0, 0, 0}), Quaternion::identity));
    EXPECT_EQ(Quaternion::identity.ToString(), "(0.00000, 0.00000, 0.00000, 1.00000)");
}
