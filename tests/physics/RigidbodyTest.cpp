#include <cmath>

#include "platform/physics/Physics.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"
#include "support/PhysicsTestScene.h"

namespace {

constexpr float kStep = 0.02f;

class RigidbodyTest : public EngineTest {
protected:
    // A free body away from everything, without gravity.
    Rigidbody* Floating(float mass = 2) {
        GameObject* object = MakeBox("Floating", Vector3(0, 50, 0), Vector3::one, mass);
        Rigidbody* body = object->GetComponent<Rigidbody>();
        body->useGravity = false;
        body->angularDrag = 0;
        return body;
    }
};

TEST_F(RigidbodyTest, FallingBoxLandsFlatAndItsTransformFollows) {
    MakeGround(Asphalt());
    GameObject* box = MakeBox("Box", Vector3(0, 3, 0), Vector3::one, 10);
    Step(1, kStep);
    EXPECT_LT(box->transform()->position().y, 3);
    EXPECT_LT(box->GetComponent<Rigidbody>()->velocity().y, 0);
    RunSeconds(3, kStep);
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
    EXPECT_LT(Quaternion::Angle(box->transform()->rotation(), Quaternion::identity), 0.5f);
    EXPECT_LT(box->GetComponent<Rigidbody>()->velocity().magnitude(), 0.01f);
}

TEST_F(RigidbodyTest, ForceModesChangeVelocityByTheirOwnRules) {
    struct Case {
        ForceMode mode;
        float expected;  // velocity after one step for 10 N-ish along x on 2 kg
    } cases[] = {
        {ForceMode::Force, 10.0f / 2 * kStep},
        {ForceMode::Acceleration, 10.0f * kStep},
        {ForceMode::Impulse, 10.0f / 2},
        {ForceMode::VelocityChange, 10.0f},
    };
    for (const Case& c : cases) {
        Rigidbody* body = Floating();
        body->AddForce(Vector3(10, 0, 0), c.mode);
        Step(1, kStep);
        EXPECT_NEAR(body->velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
        EXPECT_NEAR(body->velocity().y, 0, 1e-6f);
        Object::DestroyImmediate(body->gameObject());
    }
}

TEST_F(RigidbodyTest, RelativeForcesAndTorquesUseTheBodyAxes) {
    Rigidbody* body = Floating(1);
    body->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    body->AddRelativeForce(Vector3(0, 0, 3), ForceMode::VelocityChange);
    body->AddRelativeTorque(Vector3(1, 0, 0), ForceMode::VelocityChange);
    Step(1, kStep);
    EXPECT_NEAR(body->velocity().x, 3, 1e-3f) << "local forward is world +x after a right turn";
    EXPECT_NEAR(body->velocity().z, 0, 1e-3f);
    EXPECT_NEAR(body->angularVelocity().z, -1, 1e-3f) << "local +x is world -z";

    body->SetAngularVelocity(Vector3::zero);
    body->AddTorque(Vector3(0, 2, 0), ForceMode::Acceleration);
    Step(1, kStep);
    EXPECT_NEAR(body->angularVelocity().y, 2 * kStep, 1e-4f) << "mass-free spin-up";
}

TEST_F(RigidbodyTest, ForceAwayFromTheCentreOfMassAlsoSpins) {
    Rigidbody* body = Floating(1);
    body->AddForceAtPosition(Vector3(0, 0, 1), body->worldCenterOfMass(), ForceMode::Impulse);
    Step(1, kStep);
    EXPECT_LT(body->angularVelocity().magnitude(), 1e-5f);
    body->AddForceAtPosition(Vector3(0, 0, 1), body->worldCenterOfMass() + Vector3(0.5f, 0, 0), ForceMode::Impulse);
    Step(1, kStep);
    EXPECT_LT(body->angularVelocity().y, -0.5f) << "pushing the right side forwards turns the body left";
}

TEST_F(RigidbodyTest, PointVelocityAddsTheSpin) {
    Rigidbody* body = Floating(1);
    body->SetVelocity(Vector3(1, 0, 0));
    body->SetAngularVelocity(Vector3(0, 2, 0));
    Vector3 centre = body->worldCenterOfMass();
    Vector3 atFront = body->GetPointVelocity(centre + Vector3(0, 0, 1));
    EXPECT_NEAR(atFront.x, 1 + 2, 1e-4f);
    EXPECT_NEAR(atFront.z, 0, 1e-4f);
    EXPECT_NEAR(body->GetRelativePointVelocity(Vector3::zero).x, 1, 1e-4f);
}

TEST_F(RigidbodyTest, CentreOfMassIsTheMiddleOfTheCollidersUntilSet) {
    GameObject* root = GameObject::Create("Root");
    for (float x : {-1.0f, 3.0f}) {
        GameObject* part = GameObject::Create("Part");
        part->transform()->SetParent(root->transform(), false);
        part->transform()->SetLocalPosition(Vector3(x, 0, 0));
        part->AddComponent<BoxCollider>();
    }
    Rigidbody* body = root->AddComponent<Rigidbody>();
    body->useGravity = false;
    Step(1, kStep);
    EXPECT_NEAR(body->centerOfMass().x, 1, 1e-4f);
    body->SetCenterOfMass(Vector3(0, -0.5f, 0));
    Step(1, kStep);
    EXPECT_EQ(body->centerOfMass(), Vector3(0, -0.5f, 0));
    EXPECT_NEAR(body->worldCenterOfMass().y, -0.5f, 1e-4f);
    EXPECT_NEAR(root->transform()->position().x, 0, 1e-4f) << "moving the centre does not move the object";
    body->ResetCenterOfMass();
    EXPECT_NEAR(body->centerOfMass().x, 1, 1e-4f);
}

TEST_F(RigidbodyTest, MovingTheTransformTeleportsTheBody) {
    MakeGround(Asphalt());
    GameObject* box = MakeBox("Box", Vector3(0, 0.5f, 0), Vector3::one, 1);
    RunSeconds(0.5f, kStep);
    box->transform()->SetPosition(Vector3(10, 5, 0));
    Step(1, kStep);
    EXPECT_NEAR(box->transform()->position().x, 10, 1e-3f);
    EXPECT_NEAR(box->transform()->position().y, 5, 0.05f);
    EXPECT_EQ(box->GetComponent<Rigidbody>()->position(), box->transform()->position());
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast(Vector3(10, 20, 0), Vector3::down, hit));
    EXPECT_EQ(hit.collider->gameObject(), box);
}

TEST_F(RigidbodyTest, KinematicBodyIgnoresGravityAndPushesWhatItMovesInto) {
    GameObject* pusher = MakeBox("Pusher", Vector3(0, 0.5f, 0), Vector3(1, 1, 1), 1);
    Rigidbody* kinematic = pusher->GetComponent<Rigidbody>();
    kinematic->SetIsKinematic(true);
    MakeGround(Asphalt());
    GameObject* crate = MakeBox("Crate", Vector3(0, 0.5f, 1.6f), Vector3::one, 1);
    RunSeconds(0.5f, kStep);
    EXPECT_NEAR(pusher->transform()->position().y, 0.5f, 1e-5f);
    for (int frame = 1; frame <= 50; ++frame) {
        kinematic->MovePosition(Vector3(0, 0.5f, frame * 0.05f));
        Step(1, kStep);
    }
    EXPECT_NEAR(pusher->transform()->position().z, 2.5f, 1e-4f);
    EXPECT_GT(crate->transform()->position().z, 3.0f) << "the crate was pushed ahead";
    EXPECT_NEAR(kinematic->velocity().z, 0.05f / kStep, 0.01f) << "a swept kinematic body has the sweep's speed";
}

TEST_F(RigidbodyTest, FrozenRotationHoldsAboutTheBodysOwnAxis) {
    Rigidbody* body = Floating(1);
    body->transform()->SetRotation(Quaternion::Euler(0, 45, 0));
    body->constraints = RigidbodyConstraints::FreezeRotationZ | RigidbodyConstraints::FreezePositionY;
    Step(1, kStep);
    Vector3 roll = body->transform()->forward();
    body->AddTorque(roll * 5, ForceMode::Impulse);
    body->AddForce(Vector3(0, 10, 0), ForceMode::Impulse);
    RunSeconds(0.5f, kStep);
    EXPECT_LT(body->angularVelocity().magnitude(), 1e-4f);
    EXPECT_NEAR(body->transform()->position().y, 50, 1e-4f);
    body->AddTorque(Vector3(0, 5, 0), ForceMode::Impulse);
    Step(1, kStep);
    EXPECT_GT(body->angularVelocity().y, 0.1f) << "yaw is still free";
}

TEST_F(RigidbodyTest, SpinIsCappedByMaxAngularVelocity) {
    Rigidbody* body = Floating(1);
    body->maxAngularVelocity = 2;
    body->SetAngularVelocity(Vector3(0, 50, 0));
    Step(1, kStep);
    EXPECT_NEAR(body->angularVelocity().magnitude(), 2, 1e-3f);
}

TEST_F(RigidbodyTest, DragGravitySwitchAndWorldGravity) {
    Rigidbody* dragged = Floating(1);
    dragged->drag = 1;
    dragged->SetVelocity(Vector3(10, 0, 0));
    RunSeconds(1, kStep);
    EXPECT_NEAR(dragged->velocity().x, 10 * std::pow(1 / (1 + kStep), 50.0f), 0.01f);
    EXPECT_NEAR(dragged->velocity().y, 0, 1e-6f) << "useGravity off";

    dragged->useGravity = true;
    Physics::gravity = Vector3(0, -2, 0);
    dragged->SetVelocity(Vector3::zero);
    dragged->drag = 0;
    RunSeconds(1, kStep);
    EXPECT_NEAR(dragged->velocity().y, -2, 0.01f);
}

TEST_F(RigidbodyTest, BodyAtRestSleepsAndAForceWakesIt) {
    MakeGround(Asphalt());
    GameObject* box = MakeBox("Box", Vector3(0, 0.5f, 0), Vector3::one, 1);
    Rigidbody* body = box->GetComponent<Rigidbody>();
    RunSeconds(3, kStep);
    EXPECT_TRUE(body->IsSleeping());
    body->AddForce(Vector3(0, 0, 300));
    EXPECT_FALSE(body->IsSleeping());
    Step(1, kStep);
    EXPECT_GT(body->velocity().z, 0);
}

TEST_F(RigidbodyTest, CopiesCarryTheSettingsAndSimulateOnTheirOwn) {
    MakeGround(Asphalt());
    GameObject* original = MakeBox("Original", Vector3(0, 5, 0), Vector3(2, 1, 1), 7);
    Rigidbody* body = original->GetComponent<Rigidbody>();
    body->constraints = RigidbodyConstraints::FreezeRotation;
    body->drag = 0.5f;
    body->SetCenterOfMass(Vector3(0, -0.25f, 0));
    original->GetComponent<BoxCollider>()->SetSharedMaterial(Grass());
    GameObject* copy = Object::Instantiate(original, Vector3(10, 5, 0), Quaternion::identity);
    Rigidbody* copied = copy->GetComponent<Rigidbody>();
    EXPECT_EQ(copied->mass, 7);
    EXPECT_EQ(copied->drag, 0.5f);
    EXPECT_EQ(copied->constraints, RigidbodyConstraints::FreezeRotation);
    EXPECT_EQ(copied->centerOfMass(), Vector3(0, -0.25f, 0));
    EXPECT_EQ(copy->GetComponent<BoxCollider>()->size(), Vector3(2, 1, 1));
    EXPECT_EQ(copy->GetComponent<BoxCollider>()->sharedMaterial()->name, "grass");
    RunSeconds(2, kStep);
    EXPECT_NEAR(copy->transform()->position().y, 0.5f, 0.02f);
    EXPECT_NEAR(copy->transform()->position().x, 10, 0.01f);
    EXPECT_NEAR(original->transform()->position().x, 0, 0.01f);
}

TEST_F(RigidbodyTest, RestatingTheCentreOfMassEveryStepKeepsTheMotionAndANewCentreStillApplies) {
    Rigidbody* body = Floating();
    body->SetCenterOfMass(Vector3(0, -0.25f, 0));
    body->SetVelocity(Vector3(1, 0, 0));
    body->SetAngularVelocity(Vector3(0, 0.5f, 0));
    for (int k = 0; k < 10; ++k) {
        body->SetCenterOfMass(Vector3(0, -0.25f, 0));
        Step(1, kStep);
    }
    EXPECT_NEAR(body->velocity().x, 1, 1e-3f);
    EXPECT_NEAR(body->angularVelocity().y, 0.5f, 1e-3f);
    EXPECT_NEAR(body->transform()->position().x, 0.2f, 1e-3f);
    EXPECT_NEAR(body->worldCenterOfMass().y, 49.75f, 1e-4f);
    body->SetCenterOfMass(Vector3(0, 0.25f, 0));
    EXPECT_NEAR(body->worldCenterOfMass().y, 50.25f, 1e-4f);
    Step(1, kStep);
    EXPECT_NEAR(body->centerOfMass().y, 0.25f, 1e-6f);
    EXPECT_NEAR(body->velocity().x, 1, 1e-3f);
}

}  // namespace
