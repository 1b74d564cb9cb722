/*
 * Checks that a static collider is looked at again by the physics only after it changed, and that
 * the change then shows in rays and bounces. The tests share one order: build the scene, let it
 * settle, clear the step profile, make a change, simulate, then read the results. The
 * changedColliders counter adds up from the last reset, so a value that stays the same over
 * further steps means no further work.
 */
#include <functional>
#include <string>

#include "platform/physics/Physics.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Object.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"
#include "support/PhysicsTestScene.h"

namespace {

constexpr float kStep = 0.02f;

class ColliderChangeTest : public EngineTest {
protected:
    // A crowd of static posts that nothing ever changes, well away from where the tests look.
    void BuildCrowd(int posts) {
        // The posts stand at x = 100, 103 and so on; with 200 of them the last is at 697, while
        // the subjects stay between 0 and 30.
        for (int i = 0; i < posts; ++i) {
            GameObject* post = GameObject::Create("Post " + std::to_string(i));
            post->transform()->SetPosition(Vector3(100.0f + 3.0f * static_cast<float>(i), 0.5f, 0));
            post->AddComponent<BoxCollider>();
        }
    }
    // Where a ray straight down from high above (x, z) first meets something, or -100 for nothing.
    static float TopAt(float x, float z) {
        RaycastHit hit;
        // The ray starts at y = 50 and is 100 long, so it ends at -50 and a real hit can never be
        // mistaken for -100.
        return Physics::Raycast(Vector3(x, 50, z), Vector3::down, hit, 100) ? hit.point.y : -100;
    }
    // Steps until the physics has seen everything made so far, then starts counting afresh.
    static void Settle() {
        for (int i = 0; i < 3; ++i) Physics::Simulate(kStep);
        // Without the reset, the colliders just created could be counted as changed ones.
        Physics::ResetStepProfile();
    }
};

TEST_F(ColliderChangeTest, ASettingChangedThroughItsCallCountsFromTheNextStepAndOnlyThatColliderIsLookedAt) {
    // The ground's top is at -1, below the subjects' undersides at 0, so a ray that passes a
    // trigger gives -1 and not the subject's own height.
    MakeGround(Asphalt(), -1);
    BuildCrowd(200);
    // The subject is a unit box centred at y = 0.5. A height of 4 puts its top at 0.5 + 2 = 2.5, a
    // centre raised by 2 at 2.5 + 0.5 = 3, and a move up by 3 at 3.5 + 0.5 = 4.
    struct Case {
        const char* label;
        std::function<void(BoxCollider&)> change;
        float top;  // where a ray from above meets the subject's spot after the change
    } cases[] = {
        {"taller", [](BoxCollider& box) { box.SetSize(Vector3(1, 4, 1)); }, 2.5f},
        {"centre raised", [](BoxCollider& box) { box.SetCenter(Vector3(0, 2, 0)); }, 3},
        {"made a trigger, which rays pass", [](BoxCollider& box) { box.SetIsTrigger(true); }, -1},
        {"moved up",
         [](BoxCollider& box) { box.transform()->SetPosition(box.transform()->position() + Vector3(0, 3, 0)); }, 4},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Subjects of earlier cases stay in the scene, so each gets a spot 10 m from the last.
        const float x = 10.0f * static_cast<float>(i);
        GameObject* subject = GameObject::Create(c.label);
        subject->transform()->SetPosition(Vector3(x, 0.5f, 0));
        BoxCollider* box = subject->AddComponent<BoxCollider>();
        Settle();
        EXPECT_NEAR(TopAt(x, 0), 1, 1e-4f) << c.label;

        for (int k = 0; k < 10; ++k) Physics::Simulate(kStep);
        EXPECT_EQ(Physics::StepProfile().changedColliders, 0u) << c.label << ": nothing changed, nothing looked at";

        c.change(*box);
        Physics::Simulate(kStep);
        EXPECT_EQ(Physics::StepProfile().changedColliders, 1u) << c.label;
        EXPECT_NEAR(TopAt(x, 0), c.top, 1e-4f) << c.label;
        // The profile is not reset between these two steps, so a second look at the box would make
        // the count 2.
        Physics::Simulate(kStep);
        EXPECT_EQ(Physics::StepProfile().changedColliders, 1u) << c.label << ": looked at once, not again";
    }
}

TEST_F(ColliderChangeTest, EveryStaticColliderOfAMovedObjectFollowsIt) {
    GameObject* stand = GameObject::Create("Stand");
    stand->AddComponent<BoxCollider>();
    // The second box belongs to the same object but is centred 3 m along z, so a ray at z = 3
    // meets it alone.
    stand->AddComponent<BoxCollider>()->SetCenter(Vector3(0, 0, 3));
    Settle();
    EXPECT_NEAR(TopAt(0, 0), 0.5f, 1e-4f);
    EXPECT_NEAR(TopAt(0, 3), 0.5f, 1e-4f);

    stand->transform()->SetPosition(Vector3(0, 2, 0));
    Physics::Simulate(kStep);
    // One transform moved, but both of its colliders have to be brought up to date, hence two.
    EXPECT_EQ(Physics::StepProfile().changedColliders, 2u);
    EXPECT_NEAR(TopAt(0, 0), 2.5f, 1e-4f);
    EXPECT_NEAR(TopAt(0, 3), 2.5f, 1e-4f) << "the second collider on the object moves with it too";
}

TEST_F(ColliderChangeTest, ANewMaterialOnTheGroundMakesTheNextBallBounce) {
    struct Case {
        const char* label;
        std::function<void(BoxCollider&)> change;
        bool bounces;
    } cases[] = {
        {"unchanged asphalt", [](BoxCollider&) {}, false},
        {"a shared rubber material",
         [](BoxCollider& ground) { ground.SetSharedMaterial(PhysicMaterial::Create("rubber", 1, 1, 1)); }, true},
        {"its own copy made bouncy", [](BoxCollider& ground) { ground.material()->bounciness = 1; }, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Each case on a ground of its own, far from the others.
        const float x = 100.0f * static_cast<float>(i);
        BoxCollider* ground = MakeGround(Asphalt(), 0, kTrackLayer, Vector3(x, 0, 0), Vector3(20, 1, 20));
        Settle();
        // The change comes after the ground has settled, so it has to reach a collider the physics
        // already holds. In the last case a field of the material is written directly, with no
        // setter called on the collider.
        c.change(*ground);

        GameObject* ball = GameObject::Create("Ball");
        ball->transform()->SetPosition(Vector3(x, 5.5f, 0));
        ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
        ball->AddComponent<Rigidbody>()->mass = 2;
        // Down to the ground (about a second), then how high it comes back up.
        for (int k = 0; k < 55; ++k) Physics::Simulate(kStep);
        // The ball's underside falls 5 m, which takes about 1.01 s. The 55 steps before this cover
        // 1.1 s, so the height of the drop itself is not taken for a bounce.
        float highest = 0;
        for (int k = 0; k < 100; ++k) {
            Physics::Simulate(kStep);
            // Taking off the radius gives the height of the ball's underside above the ground.
            highest = std::max(highest, ball->transform()->position().y - 0.5f);
        }
        if (c.bounces)
            EXPECT_GT(highest, 0.6f) << c.label;
        else
            EXPECT_LT(highest, 0.2f) << c.label;
    }
}

TEST_F(ColliderChangeTest, TheShippedRaceLooksAtNoStaticColliderWhileItRuns) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(2);
    int statics = 0;
    for (Collider* collider : Object::FindObjectsOfType<Collider>())
        if (!collider->attachedRigidbody()) ++statics;
    // Guards the zero expected below, which would mean little in a scene with hardly any static
    // colliders.
    ASSERT_GT(statics, 50) << "the track's road, walls, terrain and trigger lines";

    Physics::ResetStepProfile();
    RunSeconds(3);
    const PhysicsStepProfile profile = Physics::StepProfile();
    // Shows that the physics really ran, so that no changed colliders is a result and not just an
    // idle counter.
    EXPECT_GT(profile.steps, 100u);
    EXPECT_EQ(profile.changedColliders, 0u);
}

}  // namespace
