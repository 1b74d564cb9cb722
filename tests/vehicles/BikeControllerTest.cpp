/*
 * Rides a motorbike rig over flat ground in fixed steps and checks what its controller does to
 * wheels, gears, nitro, steering and lean. Most tests take a bike that has settled for a second,
 * write its inputs by hand, step the engine and read the public fields back. The steering test
 * calls the controller's fixed update directly instead, so that the speed it plants is the one
 * used. The render switch is shared state, so the test that turns it off also restores it.
 */
#include <cmath>

#include "platform/core/Mathf.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Transform.h"
#include "replay/GhostVehicle.h"
#include "replay/ReplayManager.h"
#include "support/CarRig.h"
#include "support/EngineTest.h"

namespace {

constexpr float kStep = 0.02f;

class BikeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MakeFlatGround(PhysicMaterial::Create("asphalt", 1, 1), 20000);
    }

    // The bike starts at height 0.2 and gets 50 steps of 0.02 s, one second, to come to rest.
    // Control is switched on afterwards, so inputs act on a bike that has settled.
    Motorbike_Controller* SettledBike() {
        Motorbike_Controller* bike = MakeRigBike(Vector3(0, 0.2f, 0));
        Step(50, kStep);
        bike->controllable = true;
        return bike;
    }
};

TEST_F(BikeTest, SetUpFreezesRollAndTunesTheWheels) {
    Motorbike_Controller* bike = MakeRigBike(Vector3(0, 0.2f, 0));
    Step(1, kStep);
    EXPECT_EQ(bike->rigid->constraints, RigidbodyConstraints::FreezeRotationZ);
    EXPECT_EQ(bike->rigid->maxAngularVelocity, 2);
    EXPECT_EQ(bike->rigid->angularDrag, 0);
    ASSERT_EQ(bike->wheelsComponent.size(), 2u);
    EXPECT_EQ(bike->wheelcolliderList[0].get(), bike->frontWheelCollider.get());
    for (const auto& wheel : bike->wheelcolliderList) {
        EXPECT_EQ(wheel->mass, 150);
        EXPECT_EQ(wheel->suspensionSpring.spring, 60000);
        EXPECT_EQ(wheel->suspensionSpring.damper, 4500);
    }
    // Six gears over a top speed of 150 give steps of 150 / 6 = 25. The last entry is 150 + 60 =
    // 210, out of reach even with nitro at 170.
    EXPECT_EQ(bike->gearSpeeds, (std::vector<float>{0, 25, 50, 75, 100, 210}));
    EXPECT_EQ(bike->nitroTopSpeed, 170);
    EXPECT_FALSE(bike->brakelightGroup->activeSelf());
}

TEST_F(BikeTest, StaysUprightWhileTheChassisLeansIntoTheTurn) {
    Motorbike_Controller* bike = SettledBike();
    bike->motorInput = 1;
    RunSeconds(4, kStep);
    bike->motorInput = 0.4f;
    bike->steerInput = 0.6f;
    float mostRoll = 0, mostLean = 0;
    for (int i = 0; i < 150; ++i) {
        Step(1, kStep);
        // The y of the right axis is the sine of the roll, so the 0.02 allowed below is a little
        // over one degree.
        mostRoll = std::max(mostRoll, std::fabs(bike->transform()->right().y));
        mostLean = std::min(mostLean, bike->lean);
        EXPECT_LE(std::fabs(bike->lean), bike->maxLeanAngle);
    }
    EXPECT_LT(mostRoll, 0.02f) << "the physical bike rolled";
    EXPECT_GT(bike->currentSpeed, 10);
    // Turning right leans the chassis to the right (a negative roll) and only the chassis.
    EXPECT_LT(mostLean, -5);
    // Euler angles are read here as 0 to 360 while the lean is signed, so it is wrapped first: a
    // lean of -20 becomes 340.
    EXPECT_NEAR(bike->chassis->transform()->localEulerAngles().z, std::fmod(bike->lean + 360, 360), 0.5f);
    EXPECT_NEAR(Mathf::DeltaAngle(0, bike->transform()->eulerAngles().z), 0, 0.5f) << "upright, either side of 0";
}

TEST_F(BikeTest, PlaybackLeavesTheChassisAlone) {
    for (int mode = 0; mode < 2; ++mode) {
        Motorbike_Controller* bike = SettledBike();
        GameObject* replayHolder = nullptr;
        if (mode == 0) {
            // A ghost that drives the bike where it stands; it needs frames, or it leaves at once.
            auto* ghost = bike->gameObject()->AddComponent<GhostVehicle>();
            VehicleState here;
            here.Position = bike->transform()->position();
            here.Rotation = bike->transform()->rotation();
            ghost->vehicleState.assign(20, here);
            ghost->play = true;
        } else {
            replayHolder = GameObject::Create("Replay");
            replayHolder->AddComponent<ReplayManager>()->replayState = ReplayState::Playing;
        }
        // Both values would give a lean update away: a hand-set angle that it would overwrite, and
        // a yaw spin for it to react to. During playback five steps must leave the angle and the
        // lean as they were.
        bike->chassis->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 17));
        bike->rigid->SetAngularVelocity(Vector3(0, 1.5f, 0));
        const float leanBefore = bike->lean;
        Step(5, kStep);
        EXPECT_NEAR(bike->chassis->transform()->localEulerAngles().z, 17, 0.01f) << "mode " << mode;
        EXPECT_EQ(bike->lean, leanBefore);
        // Removed at once, so the second mode starts without the first one's bike and ghost in the
        // scene.
        Object::DestroyImmediate(bike->gameObject());
        if (replayHolder) Object::DestroyImmediate(replayHolder);
    }
}

TEST_F(BikeTest, BrakeAtRestReversesUpToTen) {
    Motorbike_Controller* bike = SettledBike();
    // At rest the brake means reverse: the limit drops from 150 to 10 and the rear wheel is driven
    // backwards. Letting go of the brake brings the 150 back.
    bike->brakeInput = 0.5f;
    Step(3, kStep);
    EXPECT_TRUE(bike->reversing);
    EXPECT_EQ(bike->speedLimit, 10);
    EXPECT_EQ(bike->rearWheelCollider->motorTorque, -500);
    float fastest = 0;
    for (int i = 0; i < 500; ++i) {
        Step(1, kStep);
        fastest = std::max(fastest, bike->currentSpeed);
    }
    EXPECT_GE(fastest, 9);
    EXPECT_LE(fastest, 12);  // the limiter reads the speed one frame late
    bike->brakeInput = 0;
    Step(1, kStep);
    EXPECT_FALSE(bike->reversing);
    EXPECT_EQ(bike->speedLimit, 150);
}

TEST_F(BikeTest, SteerLockIsFiveSixthsAtTopSpeed) {
    Motorbike_Controller* bike = SettledBike();
    struct Case {
        float speed, input, angle;
    };
    // The lock falls in a straight line from 30 degrees at rest to 15 at 450, three times the top
    // speed, and stays there. At 150 it is 30 - 15 * 150 / 450 = 25, and at 900 half input gives
    // 15 * 0.5 = 7.5.
    const Case cases[] = {{0, 1, 30}, {150, 1, 25}, {150, -1, -25}, {450, 1, 15}, {900, 0.5f, 7.5f}};
    for (const Case& c : cases) {
        bike->currentSpeed = c.speed;
        bike->steerInput = c.input;
        bike->FixedUpdate();
        EXPECT_FLOAT_EQ(bike->frontWheelCollider->steerAngle, c.angle) << c.speed;
    }
}

TEST_F(BikeTest, AcceleratesInGearsButNeverReachesTheSixth) {
    Motorbike_Controller* bike = SettledBike();
    bike->motorInput = 1;
    int topGear = 0;
    float fastest = 0;
    for (int i = 0; i < 2000; ++i) {
        Step(1, kStep);
        topGear = std::max(topGear, bike->currentGear);
        fastest = std::max(fastest, bike->currentSpeed);
    }
    EXPECT_GT(fastest, 100);
    EXPECT_LE(fastest, 151);
    EXPECT_EQ(topGear, 5);
}

TEST_F(BikeTest, NitroNeedsTheThrottle) {
    Motorbike_Controller* bike = SettledBike();
    bike->enableNitro = true;
    bike->usingNitro = true;
    bike->nitroCapacity = 0.6f;
    Step(20, kStep);
    EXPECT_EQ(bike->nitroCapacity, 0.6f);
    EXPECT_EQ(bike->topSpeed, 150);
    bike->motorInput = 1;
    Step(20, kStep);
    // A quarter of the tank burns per second, so 20 steps of 0.02 s take 0.1 and leave 0.5.
    EXPECT_NEAR(bike->nitroCapacity, 0.6f - 0.25f * 20 * kStep, 1e-4f);
    EXPECT_EQ(bike->topSpeed, 170);
}

// The wheel models spin and the handlebars turn with the steering only where something draws them; a
// simulated race leaves them be, and rides exactly the same.
TEST_F(BikeTest, WheelModelsFollowTheWheelsOnlyWhenDrawn) {
    struct Ride {
        Vector3 position;
        Quaternion frontWheel, rearWheel, handlebars;
    };
    auto ride = [&](bool drawn) {
        RenderSystem::enabled = drawn;
        Motorbike_Controller* bike = MakeRigBike(Vector3(0, 0.2f, 0));
        Step(50, kStep);
        bike->controllable = true;
        // Rotation relative to the bike, so that turning the whole bike does not count as a part
        // moving.
        auto onBike = [&](const Transform* part) {
            return Quaternion::Inverse(bike->transform()->rotation()) * part->rotation();
        };
        const Quaternion rearBefore = onBike(bike->rearWheelTransform);
        bike->motorInput = 1;
        bike->steerInput = 0.5f;
        RunSeconds(2, kStep);
        Ride result{bike->transform()->position(), onBike(bike->frontWheelTransform), onBike(bike->rearWheelTransform),
                    onBike(bike->handlebars->transform())};
        EXPECT_EQ(Quaternion::Angle(rearBefore, result.rearWheel) > 1, drawn) << "drawn: " << drawn;
        Object::Destroy(bike->gameObject());
        Step(1, kStep);
        return result;
    };
    // Turns drawing back on however the test ends, since a ride that stopped early could leave the
    // shared switch off for later tests.
    struct Restore {
        ~Restore() { RenderSystem::enabled = true; }
    } restore;
    const Ride simulated = ride(false);
    const Ride drawn = ride(true);
    EXPECT_EQ(simulated.position, drawn.position) << "the models never touch the ride";
    EXPECT_EQ(simulated.frontWheel, Quaternion::identity) << "neither spun nor steered";
    EXPECT_GT(Quaternion::Angle(drawn.handlebars, simulated.handlebars), 1) << "the bars turned with the steering";
}

}  // namespace
