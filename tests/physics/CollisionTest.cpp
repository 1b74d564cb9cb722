/*
 * Checks what a contact reports to each side, and how materials and ignored pairs alter the
 * outcome of a fall. The tests drop a body onto the ground box and run the scene; ContactListener
 * components added beforehand store the collisions, which are read afterwards. The expected values
 * come from free fall and from the sizes of the shapes.
 */
#include <cmath>

#include "platform/physics/Physics.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"
#include "support/PhysicsTestScene.h"

namespace {

constexpr float kStep = 0.02f;

class CollisionTest : public EngineTest {
protected:
    // The height is that of the centre, so 5.5 leaves the ball's underside 5 m to fall.
    GameObject* DropBall(float height, float mass = 2) {
        GameObject* ball = GameObject::Create("Ball");
        ball->transform()->SetPosition(Vector3(0, height, 0));
        ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
        ball->AddComponent<Rigidbody>()->mass = mass;
        return ball;
    }
};

TEST_F(CollisionTest, LandingIsHeardOnceByBothSidesWithTheSpeedTheyMetAt) {
    BoxCollider* ground = MakeGround(Asphalt());
    ContactListener* groundEars = ground->gameObject()->AddComponent<ContactListener>();
    GameObject* ball = DropBall(5.5f);
    ContactListener* ballEars = ball->AddComponent<ContactListener>();
    RunSeconds(3, kStep);

    ASSERT_EQ(ballEars->collisions.size(), 1u) << "resting on the ground is not a new contact";
    ASSERT_EQ(groundEars->collisions.size(), 1u);
    const Collision& hit = ballEars->collisions[0];
    // Free fall over 5 m ends at the root of 2 * 9.81 * 5, about 9.9 m/s. One step of gravity adds
    // about 0.2 m/s, which the tolerance of 0.4 leaves room for.
    float impact = std::sqrt(2 * 9.81f * 5.0f);
    EXPECT_NEAR(hit.relativeVelocity.y, impact, 0.4f) << "the ground comes up at the ball";
    EXPECT_EQ(hit.collider, ground);
    EXPECT_EQ(hit.gameObject, ground->gameObject());
    EXPECT_EQ(hit.transform, ground->transform());
    // The ground has a collider but no body.
    EXPECT_EQ(hit.rigidbody, nullptr);
    ASSERT_FALSE(hit.contacts.empty());
    EXPECT_GT(hit.contacts[0].normal.y, 0.99f);
    EXPECT_NEAR(hit.contacts[0].point.y, 0, 0.3f);
    // Stopping 2 kg at 9.9 m/s takes about 19.8 of impulse; half of that is asked for.
    EXPECT_GT(hit.impulse.y, 0.5f * 2 * impact) << "the solver stopped the ball";

    const Collision& felt = groundEars->collisions[0];
    // The ground hears the same contact from its own side, so velocity and normal change sign.
    EXPECT_NEAR(felt.relativeVelocity.y, -impact, 0.4f);
    EXPECT_EQ(felt.rigidbody, ball->GetComponent<Rigidbody>());
    EXPECT_LT(felt.contacts[0].normal.y, -0.99f);
}

TEST_F(CollisionTest, ARacersRootHearsItsChildCollidersHits) {
    MakeGround(Asphalt());
    GameObject* racer = GameObject::Create("Racer");
    racer->transform()->SetPosition(Vector3(0, 2, 0));
    GameObject* shell = GameObject::Create("Shell");
    shell->transform()->SetParent(racer->transform(), false);
    shell->AddComponent<BoxCollider>();
    racer->AddComponent<Rigidbody>();
    ContactListener* root = racer->AddComponent<ContactListener>();
    RunSeconds(1.5f, kStep);
    ASSERT_EQ(root->collisions.size(), 1u);
    EXPECT_EQ(root->collisions[0].gameObject->name, "Ground");
    ASSERT_FALSE(root->collisions[0].contacts.empty());
    // The listener sits on the root, yet the contact still names the child's collider that was
    // touched.
    EXPECT_EQ(root->collisions[0].contacts[0].thisCollider, shell->GetComponent<BoxCollider>());
}

TEST_F(CollisionTest, BouncinessComesFromTheMaterials) {
    struct Case {
        float bounciness;
        float lowest, highest;  // of the height reached after the first bounce
    } cases[] = {{0, 0.0f, 0.55f}, {1, 2.0f, 6.0f}};
    for (const Case& c : cases) {
        // Each case starts from a fresh scene, so the ground and ball of the case before cannot
        // take part.
        TearDown();
        SetUp();
        MakeGround(PhysicMaterial::Create("floor", 0.6f, 0.6f, c.bounciness));
        GameObject* ball = DropBall(5.5f);
        // Ball and floor get the same bounciness, so the test favours neither of the two
        // materials.
        ball->GetComponent<SphereCollider>()->SetSharedMaterial(
            PhysicMaterial::Create("rubber", 0.6f, 0.6f, c.bounciness));
        ContactListener* ears = ball->AddComponent<ContactListener>();
        float highest = 0;
        for (int frame = 0; frame < 150; ++frame) {
            Step(1, kStep);
            // Heights count only from the first contact on; otherwise the starting height of 5.5
            // would be the highest. A ball at rest has its centre at 0.5, just under the 0.55
            // allowed without bounce.
            if (!ears->collisions.empty()) highest = std::max(highest, ball->transform()->position().y);
        }
        EXPECT_GE(highest, c.lowest) << c.bounciness;
        EXPECT_LE(highest, c.highest) << c.bounciness;
    }
}

TEST_F(CollisionTest, IgnoredPairsPassThroughEachOther) {
    BoxCollider* ground = MakeGround(Asphalt());
    GameObject* ball = DropBall(2);
    Physics::IgnoreCollision(ball->GetComponent<SphereCollider>(), ground);
    // Asked with the two colliders swapped, since the ignored pair has no order.
    EXPECT_TRUE(Physics::GetIgnoreCollision(ground, ball->GetComponent<SphereCollider>()));
    RunSeconds(1.5f, kStep);
    // Resting on the ground would leave the centre at 0.5, so below -1 the ball has gone through.
    EXPECT_LT(ball->transform()->position().y, -1);
}

}  // namespace
