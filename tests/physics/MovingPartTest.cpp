#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"
#include "support/PhysicsTestScene.h"

// A collider moved within its body (a bike's leaning frame) is moved inside the body's Bullet shape in place,
// keeping the contacts of the body's pairs: rays and contacts must meet it where it now is, and the body
// must rest on it there.

namespace {

constexpr float kStep = 0.02f;

using MovingPartTest = EngineTest;

TEST_F(MovingPartTest, APartMovedWithinItsBodyIsMetWhereItNowIsAndHoldsTheBodyUp) {
    struct Case {
        std::string name;
        Vector3 position;  // the part's new local pose
        Vector3 euler;
    };
    const std::vector<Case> cases = {
        {"slid sideways", {2.5f, -0.75f, 0}, {0, 0, 0}},
        {"turned a quarter about the vertical", {0, -0.75f, 0}, {0, 90, 0}},
        {"leant over", {0, -0.75f, 0}, {0, 0, 10}},
        {"slid and leant back the other way", {-1.5f, -0.75f, 0.5f}, {0, 0, -8}},
        {"back where it started", {0, -0.75f, 0}, {0, 0, 0}},
    };
    MakeGround(Asphalt(), 0, kTrackLayer, Vector3::zero, Vector3(40, 1, 40));
    // A 1 m core box with a 4 x 0.5 x 1 m plate beneath it, which the body stands on.
    GameObject* root = MakeBox("Body", Vector3(0, 1.5f, 0), Vector3::one, 100);
    GameObject* part = GameObject::Create("Plate");
    part->transform()->SetParent(root->transform(), false);
    part->AddComponent<BoxCollider>()->SetSize(Vector3(4, 0.5f, 1));
    part->transform()->SetLocalPosition(Vector3(0, -0.75f, 0));
    Rigidbody* body = root->GetComponent<Rigidbody>();
    body->constraints = RigidbodyConstraints::FreezeRotation;
    Step(150, kStep);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quaternion turn = Quaternion::Euler(c.euler.x, c.euler.y, c.euler.z);
        part->transform()->SetLocalPosition(c.position);
        part->transform()->SetLocalRotation(turn);
        body->WakeUp();  // what a part's move does not do by itself
        Step(100, kStep);
        // The plate's lowest corner stands on the ground, and the body does not sink through it.
        float lowest = 1e9f;
        for (int k = 0; k < 8; ++k) {
            const Vector3 corner((k & 1) ? 2.0f : -2.0f, (k & 2) ? 0.25f : -0.25f, (k & 4) ? 0.5f : -0.5f);
            lowest = std::min(lowest, part->transform()->TransformPoint(corner).y);
        }
        EXPECT_NEAR(lowest, 0, 0.06f);
        // A ray down through the plate's middle, beside the core, meets the plate's top face.
        const Vector3 plateTop = part->transform()->TransformPoint(Vector3(1.5f, 0.25f, 0));
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(plateTop + Vector3::up * 3, Vector3::down, hit, 6));
        EXPECT_EQ(hit.collider, part->GetComponent<BoxCollider>());
        EXPECT_NEAR(hit.point.y, plateTop.y, 0.02f);
        // Where the plate's far end stood before the first move, only the ground is met now.
        if (c.position.x > 1) {
            ASSERT_TRUE(Physics::Raycast(Vector3(-1.8f, 3, 0), Vector3::down, hit, 6));
            EXPECT_NE(hit.collider, part->GetComponent<BoxCollider>());
        }
    }
}

}  // namespace
