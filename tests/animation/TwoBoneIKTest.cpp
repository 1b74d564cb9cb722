/*
 * Checks a two-bone solver in its two forms: one moves a chain of transforms, the other is a pure
 * calculation that returns the middle joint and writes the end point. The first runs on real
 * GameObjects, built anew for each goal, so it needs the engine fixture; the second works on
 * vectors alone and is a plain test.
 */
#include <gtest/gtest.h>

#include "platform/animation/Animator.h"
#include "platform/animation/TwoBoneIK.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"

namespace {

struct Chain {
    Transform* root;
    Transform* middle;
    Transform* end;
};

// Upper bone 0.3 along -y then forward a little, lower bone 0.25: an arm hanging with the elbow bent back.
Chain MakeChain() {
    GameObject* shoulder = GameObject::Create("Shoulder");
    GameObject* elbow = GameObject::Create("Elbow");
    GameObject* wrist = GameObject::Create("Wrist");
    elbow->transform()->SetParent(shoulder->transform(), false);
    wrist->transform()->SetParent(elbow->transform(), false);
    elbow->transform()->SetLocalPosition({0, -0.3f, -0.0f});
    // This bone is sqrt(0.05² + 0.245²), about 0.25 long, so the outstretched chain measures about
    // 0.55.
    wrist->transform()->SetLocalPosition({0, -0.05f, 0.245f});
    return {shoulder->transform(), elbow->transform(), wrist->transform()};
}

TEST_F(EngineTest, TwoBoneIKReachesAReachableGoalAndStopsStraightAtAnUnreachableOne) {
    struct Case {
        const char* name;
        Vector3 goal;
        bool reachable;
    };
    // Reachable goals lie farther out than 0.3 - 0.25 = 0.05 and nearer than 0.55: the three here
    // are about 0.36, 0.38 and 0.11 from the origin, the other two 2 and 1.41.
    const Case cases[] = {
        {"ahead and below", {0, -0.2f, 0.3f}, true},        {"to the side", {0.35f, 0.1f, 0.1f}, true},
        {"close to the shoulder", {0, -0.1f, 0.05f}, true}, {"too far ahead", {0, 0, 2}, false},
        {"too far up and out", {1, 1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain = MakeChain();
        // Both lengths are measured before solving, because the solver moves the joints that they
        // are compared with afterwards.
        const float upper = (chain.middle->position() - chain.root->position()).magnitude();
        const float lower = (chain.end->position() - chain.middle->position()).magnitude();
        TwoBoneIK::Solve(chain.root, chain.middle, chain.end, c.goal);
        const Vector3 a = chain.root->position(), b = chain.middle->position(), e = chain.end->position();
        EXPECT_NEAR((b - a).magnitude(), upper, 1e-4f) << "bones keep their length";
        EXPECT_NEAR((e - b).magnitude(), lower, 1e-4f);
        if (c.reachable) {
            EXPECT_NEAR((e - c.goal).magnitude(), 0, 1e-3f) << "the end is on the goal";
        } else {
            Vector3 toward = (c.goal - a).normalized();
            EXPECT_NEAR((e - a).magnitude(), upper + lower, 1e-3f) << "stretched out";
            EXPECT_NEAR(Vector3::Dot((b - a).normalized(), toward), 1, 1e-4f) << "straight, pointing at the goal";
            EXPECT_NEAR(Vector3::Dot((e - b).normalized(), toward), 1, 1e-4f);
        }
        Object::DestroyImmediate(chain.root->gameObject());
    }
}

TEST(TwoBoneIK, TheMiddleJointBendsTowardTheHint) {
    Vector3 end;
    // Bones of 0.4 with the ends 0.5 apart put the joint 0.25 along and sqrt(0.16 - 0.0625), about
    // 0.31, to the side, well past the 0.2 asked for below.
    Vector3 knee = TwoBoneIK::MiddleJoint(Vector3::zero, 0.4f, 0.4f, {0, 0, 0.5f}, {0, 1, 0}, end);
    EXPECT_GT(knee.y, 0.2f) << "bent up, toward the hint";
    EXPECT_NEAR(knee.z, 0.25f, 1e-4f) << "half-way along with equal bones";
    EXPECT_NEAR(end.z, 0.5f, 1e-5f);
    Vector3 down = TwoBoneIK::MiddleJoint(Vector3::zero, 0.4f, 0.4f, {0, 0, 0.5f}, {0, -1, 0}, end);
    EXPECT_LT(down.y, -0.2f);
}

}  // namespace
