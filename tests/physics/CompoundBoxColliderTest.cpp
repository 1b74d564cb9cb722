/*
 * Checks that one collider made of several boxes behaves as each box in its own place, for rays
 * and for resting bodies. Boxes added to a collider already in use, and moves of its object, are
 * followed by a step before the next ray is cast.
 */
#include "platform/physics/CompoundBoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"
#include "support/PhysicsTestScene.h"

namespace {

constexpr float kStep = 0.02f;

class CompoundBoxColliderTest : public EngineTest {
protected:
    // Two barriers 2 m wide along x, one at z = 10, one turned 90 degrees at x = 10.
    CompoundBoxCollider* Barriers() {
        GameObject* object = GameObject::Create("Barriers");
        auto* collider = object->AddComponent<CompoundBoxCollider>();
        collider->AddBox(Vector3(0, 1, 10), Quaternion::identity, Vector3(2, 2, 0.2f));
        // The quarter turn makes the thin side face along x, so the near face is at 10 - 0.1 =
        // 9.9.
        collider->AddBox(Vector3(10, 1, 0), Quaternion::Euler(0, 90, 0), Vector3(2, 2, 0.2f));
        return collider;
    }
};

TEST_F(CompoundBoxColliderTest, RaysMeetEachBoxWhereItStands) {
    CompoundBoxCollider* barriers = Barriers();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 0), Vector3::forward, hit));
    EXPECT_EQ(hit.collider, barriers);
    EXPECT_NEAR(hit.distance, 9.9f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 0), Vector3::right, hit));
    EXPECT_EQ(hit.collider, barriers);
    EXPECT_NEAR(hit.distance, 9.9f, 1e-3f);
    // This ray runs along x = 5, past the barrier at z = 10 that reaches only from x = -1 to 1.
    EXPECT_FALSE(Physics::Raycast(Vector3(5, 1, 5), Vector3::forward, 20));
}

TEST_F(CompoundBoxColliderTest, BoxesAddedLaterOrAMovedColliderCountAfterTheNextStep) {
    CompoundBoxCollider* barriers = Barriers();
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 1, 0), Vector3::back, 20));
    barriers->AddBox(Vector3(0, 1, -5), Quaternion::identity, Vector3(2, 2, 0.2f));
    Step(1, kStep);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 0), Vector3::back, hit));
    EXPECT_NEAR(hit.distance, 4.9f, 1e-3f);

    barriers->transform()->SetPosition(Vector3(0, 0, 5));
    Step(1, kStep);
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 0), Vector3::forward, hit));
    // The first barrier is now at z = 15 with its near face at 14.9. The box added at z = -5 has
    // moved to z = 0, around the start of the ray, and is not reported.
    EXPECT_NEAR(hit.distance, 14.9f, 1e-3f);
}

TEST_F(CompoundBoxColliderTest, ABodyRestsOnABox) {
    GameObject* object = GameObject::Create("Floor");
    auto* floor = object->AddComponent<CompoundBoxCollider>();
    floor->AddBox(Vector3(0, -0.5f, 0), Quaternion::identity, Vector3(20, 1, 20));
    // The two boxes leave a gap from x = 10 to 40, so the collider's middle is empty and the body
    // must be held by the box beneath it.
    floor->AddBox(Vector3(50, -0.5f, 0), Quaternion::identity, Vector3(20, 1, 20));
    GameObject* box = MakeBox("Box", Vector3(0, 3, 0), Vector3::one, 10);
    RunSeconds(3, kStep);
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
    EXPECT_LT(box->GetComponent<Rigidbody>()->velocity().magnitude(), 0.01f);
}

}  // namespace
