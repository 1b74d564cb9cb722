/*
 * Seats a humanoid figure on a vehicle and checks that its hands, feet and head follow the
 * controls, first on a hand-built vehicle and then on the racers of the GamePlay2 scene. The
 * fixture assembles the vehicle while it is inactive, wires target transforms into the IK
 * component, then activates the tree and steps one frame so that a pose exists. Its tests change
 * the steering, a target or the enable flag, advance time, and compare world positions of bones
 * with those of the targets. The scene test runs on the plain engine fixture, so it shares none of
 * that setup.
 */
#include <gtest/gtest.h>

#include "content/RiderFigure.h"
#include "platform/animation/Animator.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "presentation/effects/IKRacer.h"
#include "race/Statistics.h"
#include "support/EngineTest.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

namespace {

// A figure on a vehicle with a car controller, its goals where a wheel and pedals would be.
class RiderTest : public EngineTest {
protected:
    // Activation comes last so that the components wake with their targets and seat position
    // already set; the single step then poses the figure before a test reads it.
    void SetUp() override {
        EngineTest::SetUp();
        vehicle = GameObject::Create("Vehicle");
        vehicle->SetActive(false);
        car = vehicle->AddComponent<Car_Controller>();
        // Parenting with false and then setting the local position places each point in the
        // vehicle's own space, so it moves with the vehicle.
        auto target = [&](const char* name, Vector3 at) {
            GameObject* object = GameObject::Create(name);
            object->transform()->SetParent(vehicle->transform(), false);
            object->transform()->SetLocalPosition(at);
            return object->transform();
        };
        Transform* leftGrip = target("LeftGrip", {-0.17f, 0.6f, 0.42f});
        Transform* rightGrip = target("RightGrip", {0.17f, 0.6f, 0.42f});
        Transform* leftPedal = target("LeftPedal", {-0.1f, -0.15f, 0.32f});
        Transform* rightPedal = target("RightPedal", {0.1f, -0.15f, 0.32f});
        look = target("Look", {0, 0.7f, 3});

        GameObject* driver = GameObject::Create("Driver");
        driver->transform()->SetParent(vehicle->transform(), false);
        figure = driver->AddComponent<RiderFigure>();
        animator = driver->AddComponent<Animator>();
        ik = driver->AddComponent<IKRacer>();
        ik->leftHandTarget = leftGrip;
        ik->rightHandTarget = rightGrip;
        ik->leftFootTarget = leftPedal;
        ik->rightFootTarget = rightPedal;
        ik->driverLookTarget = look;
        ik->seatPosition = {0, 0.05f, -0.1f};
        vehicle->SetActive(true);
        Step(1);
    }

    // World position, directly comparable with a target's position(). The bone must exist, which
    // is why the first test asserts isHuman() before calling this.
    Vector3 Bone(HumanBodyBones bone) const { return animator->GetBoneTransform(bone)->position(); }

    GameObject* vehicle = nullptr;
    Car_Controller* car = nullptr;
    Transform* look = nullptr;
    RiderFigure* figure = nullptr;
    Animator* animator = nullptr;
    IKRacer* ik = nullptr;
};

TEST_F(RiderTest, HandsAndFeetGoToTheControlsAndTheHeadTurnsWithTheSteering) {
    ASSERT_TRUE(animator->isHuman());
    // The fixture never assigns car_controller, so a match means the IK component found the
    // vehicle's controller itself.
    EXPECT_EQ(ik->car_controller.get(), car);
    EXPECT_EQ(ik->transform()->localPosition(), ik->seatPosition);
    EXPECT_NEAR((Bone(HumanBodyBones::LeftHand) - ik->leftHandTarget->position()).magnitude(), 0, 1e-3f);
    EXPECT_NEAR((Bone(HumanBodyBones::RightHand) - ik->rightHandTarget->position()).magnitude(), 0, 1e-3f);
    EXPECT_NEAR((Bone(HumanBodyBones::LeftFoot) - ik->leftFootTarget->position()).magnitude(), 0, 1e-3f);
    EXPECT_NEAR((Bone(HumanBodyBones::RightFoot) - ik->rightFootTarget->position()).magnitude(), 0, 1e-3f);
    Transform* head = animator->GetBoneTransform(HumanBodyBones::Head);
    // The x of a unit forward vector is the sine of a level head's turn, so 0.05 allows about 3
    // degrees either way.
    EXPECT_NEAR(head->forward().x, 0, 0.05f) << "straight ahead";

    // Full right lock: the look point slides a unit to the right and the head follows it.
    car->steerInput = 1;
    RunSeconds(3);
    EXPECT_NEAR(look->localPosition().x, 1, 0.01f);
    // From a head near x = 0, a point at x = 1, z = 3 lies in a direction whose x is about 1 /
    // sqrt(1 + 9) = 0.32, so 0.15 also accepts a head that turns only part of the way.
    EXPECT_GT(head->forward().x, 0.15f) << "looking into the corner";
    // The fingers curl round the grips like the reference hands.
    Transform* fingers = animator->GetBoneTransform(HumanBodyBones::LeftHand)->Find("Fingers");
    ASSERT_NE(fingers, nullptr);
    EXPECT_EQ(fingers->localRotation(), ik->leftHandRef->Find("Fingers")->localRotation());
}

TEST_F(RiderTest, WithoutBothHandTargetsTheHandsAreLeftAloneAndIKCanBeSwitchedOff) {
    // Clearing one target and stepping a frame gives the hand's position without IK, kept as the
    // baseline for the switched-off check at the end.
    const Vector3 restHand = [&] {
        ik->rightHandTarget = nullptr;
        Step(1);
        return Bone(HumanBodyBones::LeftHand);
    }();
    // The rest pose has to differ from the grip, or the later check that the hand reaches it would
    // prove nothing.
    EXPECT_GT((restHand - ik->leftHandTarget->position()).magnitude(), 0.02f) << "one hand target: no hand IK at all";

    // Both hands may share one target: hand IK needs two non-null targets, not two different ones.
    ik->rightHandTarget = ik->leftHandTarget;
    Step(1);
    EXPECT_NEAR((Bone(HumanBodyBones::LeftHand) - ik->leftHandTarget->position()).magnitude(), 0, 1e-3f);
    // Both targets stay set here, so the flag alone accounts for the hand going back to its
    // baseline.
    ik->enableIK = false;
    Step(1);
    EXPECT_EQ(Bone(HumanBodyBones::LeftHand), restHand) << "switched off: the hands stay in the built pose";
    EXPECT_EQ(animator->lookAtWeight(), 0);
}

TEST_F(EngineTest, EveryVehicleInTheRaceHasItsDriverOrRiderAtTheControls) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(2);
    std::vector<Statistics*> racers = Object::FindObjectsOfType<Statistics>();
    // Stops the test on a short list, since the loop below would otherwise pass without checking
    // anyone.
    ASSERT_GE(racers.size(), 2u);
    bool sawBike = false;
    for (Statistics* racer : racers) {
        SCOPED_TRACE(racer->gameObject()->name);
        auto* ik = racer->GetComponentInChildren<IKRacer>();
        ASSERT_NE(ik, nullptr);
        auto* animator = ik->GetComponent<Animator>();
        ASSERT_TRUE(animator && animator->isHuman());
        sawBike |= racer->GetComponent<Motorbike_Controller>() != nullptr;
        EXPECT_TRUE(ik->car_controller || ik->bike_controller);
        // Eight figures stand on every grid: each a few hundred triangles, not thousands.
        size_t triangles = 0;
        auto* figure = racer->GetComponentInChildren<RiderFigure>();
        ASSERT_NE(figure, nullptr);
        // Three indices make one triangle, so a part with 300 indices adds 100. Parts without a
        // mesh filter or a mesh add nothing, and the lower bound below catches a figure with no
        // geometry at all.
        for (MeshRenderer* part : figure->GetComponentsInChildren<MeshRenderer>())
            if (auto* shape = part->GetComponent<MeshFilter>(); shape && shape->mesh)
                triangles += shape->mesh->indexCount() / 3;
        EXPECT_GT(triangles, 0u);
        EXPECT_LT(triangles, 1000u);
        for (auto [bone, target] : {std::pair{HumanBodyBones::LeftHand, ik->leftHandTarget.get()},
                                    std::pair{HumanBodyBones::RightHand, ik->rightHandTarget.get()}}) {
            ASSERT_NE(target, nullptr);
            // Far looser than the 0.001 used on the hand-built vehicle: on the scene's vehicles a
            // hand may end a little short of its grip.
            EXPECT_LT((animator->GetBoneTransform(bone)->position() - target->position()).magnitude(), 0.12f)
                << "hands on the wheel or the bars";
        }
    }
    (void)sawBike;
}

}  // namespace
