/*
 * Checks which layers touch, from the project's layer matrix through to falling bodies and rays.
 * Racer builds a body with its collider on a child, and it is the child's layer that the tests set
 * and change. Bodies on kIgnoreCollisionLayer should pass through racers, themselves included, yet
 * stand on the track and be met by rays.
 */
#include "platform/physics/Physics.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"
#include "support/PhysicsTestScene.h"

namespace {

constexpr float kStep = 0.02f;

class LayerTest : public EngineTest {
protected:
    // A racer-like body whose collider sits on a child, like ChangeLayer leaves it.
    GameObject* Racer(const std::string& name, const Vector3& position, int layer) {
        GameObject* root = GameObject::Create(name);
        root->transform()->SetPosition(position);
        GameObject* shell = GameObject::Create(name + "Shell");
        // Only the child gets the layer; the root with the body keeps the one it was created with,
        // so the collider's own layer has to decide.
        shell->layer = layer;
        shell->transform()->SetParent(root->transform(), false);
        shell->AddComponent<BoxCollider>()->SetSize(Vector3(2, 1, 4));
        root->AddComponent<Rigidbody>()->mass = 1000;
        return root;
    }
};

TEST_F(LayerTest, MatrixComesFromTheProjectFile) {
    EXPECT_FALSE(ProjectSettings::LayersCollide(kIgnoreCollisionLayer, 0));
    EXPECT_FALSE(ProjectSettings::LayersCollide(kIgnoreCollisionLayer, kIgnoreCollisionLayer));
    EXPECT_TRUE(ProjectSettings::LayersCollide(kIgnoreCollisionLayer, kTrackLayer));
    EXPECT_TRUE(ProjectSettings::LayersCollide(0, 0));
}

TEST_F(LayerTest, IgnoreCollisionPassesThroughRacersButStandsOnTheTrack) {
    MakeGround(Asphalt());
    struct Case {
        const char* label;
        int dropped, parked;
        bool landsOnTop;
    } cases[] = {
        {"default on default", 0, 0, true},
        {"ghost on default", kIgnoreCollisionLayer, 0, false},
        {"default on ghost", 0, kIgnoreCollisionLayer, false},
        {"ghost on ghost", kIgnoreCollisionLayer, kIgnoreCollisionLayer, false},
    };
    float x = 0;
    for (const Case& c : cases) {
        // The shell is 1 m high, so a parked racer at y = 0.5 stands on the ground with its top at
        // 1. One landing on it rests at 1.5, and one passing through rests at 0.5.
        Racer(std::string("Parked") + c.label, Vector3(x, 0.5f, 0), c.parked);
        GameObject* dropped = Racer(std::string("Dropped") + c.label, Vector3(x, 3, 0), c.dropped);
        // The new name lets the second loop find this racer by its label.
        dropped->name = c.label;
        // Pairs stand 10 m apart and are 2 m wide, so one pair does not disturb the next.
        x += 10;
    }
    RunSeconds(3, kStep);
    for (const Case& c : cases) {
        GameObject* dropped = GameObject::Find(c.label);
        ASSERT_NE(dropped, nullptr);
        float y = dropped->transform()->position().y;
        if (c.landsOnTop)
            EXPECT_NEAR(y, 1.5f, 0.05f) << c.label;
        else
            EXPECT_NEAR(y, 0.5f, 0.05f) << c.label << ": through the other racer, onto the track";
    }
}

TEST_F(LayerTest, ChangingALayerAtRunTimeTakesEffect) {
    MakeGround(Asphalt());
    Racer("Parked", Vector3(0, 0.5f, 0), 0);
    // Both racers fill exactly the same space, so only the layers keep them from pushing each
    // other away.
    GameObject* ghost = Racer("Ghost", Vector3(0, 0.5f, 0), kIgnoreCollisionLayer);
    RunSeconds(1, kStep);
    EXPECT_NEAR(ghost->transform()->position().y, 0.5f, 0.05f) << "overlapping, not pushed apart";
    // Child 0 is the shell, which carries the collider.
    ghost->transform()->GetChild(0)->gameObject()->layer = 0;
    RunSeconds(1, kStep);
    // From a complete overlap the push may go any way, so the distance is measured and not one
    // direction.
    float separation = (ghost->transform()->position() - Vector3(0, 0.5f, 0)).magnitude();
    EXPECT_GT(separation, 0.3f) << "back on Default the two racers push each other apart";
}

TEST_F(LayerTest, SensorRaysStillSeeGhosts) {
    GameObject* ghost = Racer("Ghost", Vector3(0, 0.5f, 10), kIgnoreCollisionLayer);
    ghost->GetComponent<Rigidbody>()->useGravity = false;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0.5f, 0), Vector3::forward, hit));
    EXPECT_EQ(hit.collider->gameObject()->layer, kIgnoreCollisionLayer);
}

}  // namespace
