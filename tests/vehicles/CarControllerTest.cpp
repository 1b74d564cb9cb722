/*
 * Checks the car controller and the arithmetic behind it. The plain tests feed tables of numbers
 * to the speed, gear-table and gear-shift functions. The fixture tests put a rig car in the scene,
 * write its inputs the way a driver would, step the engine and read wheels, velocity and public
 * fields back. Where a row needs an exact speed, the test plants the read-out and calls the fixed
 * update or the collision handler directly. The read-out is in miles per hour (m/s times 2.237),
 * while rigid body velocities are in metres per second.
 */
#include <cmath>

#include "platform/core/Mathf.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/Transform.h"
#include "race/DriftPointController.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "support/CarRig.h"
#include "support/EngineTest.h"
#include "support/RaceFixture.h"
#include "vehicles/VehicleMath.h"

namespace {

constexpr float kStep = 0.02f;  // one physics step per frame

class CarTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The ground has to outlast the long runs: 40 s at 151 mph, about 67.5 m/s, already covers
        // 2.7 km.
        MakeFlatGround(PhysicMaterial::Create("asphalt", 1, 1), 20000);
    }

    // A car on the ground, started and settled, ready to be driven.
    Car_Controller* SettledCar(float yaw = 0) {
        Car_Controller* car = MakeRigCar(Vector3(0, 0.2f, 0), yaw);
        Step(50, kStep);
        // Set after the settling steps, because the car's own start clears this flag when there is
        // a race in the scene.
        car->controllable = true;
        return car;
    }

    // Signed speed along the nose in m/s: negative when the car rolls backwards and near zero when
    // it slides sideways.
    float ForwardSpeed(const Car_Controller* car) const {
        return Vector3::Dot(car->rigid->velocity(), car->transform()->forward());
    }

    // Full throttle until the read-out reaches `speed` (or the time runs out); the seconds it took.
    float DriveUpTo(Car_Controller* car, float speed, float limit = 60) {
        // The throttle stays at 1 after the return, so a caller that wants to coast or brake must
        // reset it.
        car->motorInput = 1;
        float t = 0;
        // The time cap ends the loop for a car that cannot reach the speed; the caller then gets
        // back about the limit itself.
        while (car->currentSpeed < speed && t < limit) {
            Step(1, kStep);
            t += kStep;
        }
        return t;
    }
};

TEST(VehicleMathTest, SpeedReadOutRoundsHalvesToEvenAndConvertsUnits) {
    struct Case {
        float metresPerSecond;
        int unit;
        float shown;
    };
    // 42.5 goes down to 42 and 43.5 up to 44, both to the even neighbour. Unit 0 multiplies by
    // 2.237 and unit 1 by 3.6, so 10 m/s shows as 22 or 36.
    const Case cases[] = {
        {42.5f / 2.237f, 0, 42}, {43.5f / 2.237f, 0, 44}, {10, 1, 36}, {10, 0, 22}, {0, 0, 0}, {0.1f, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VehicleMath::RoundedSpeed(c.metresPerSecond, c.unit), c.shown) << c.metresPerSecond << " m/s";
}

TEST(VehicleMathTest, GearTableEndsFarAboveTheTopSpeed) {
    // Entries are spaced by top speed / gear count, and the last one is the top speed plus 60. For
    // 100 and 4 gears the step is 25 and the last entry is 160.
    EXPECT_EQ(VehicleMath::BuildGearSpeeds(150, 6), (std::vector<float>{0, 25, 50, 75, 100, 210}));
    EXPECT_EQ(VehicleMath::BuildGearSpeeds(100, 4), (std::vector<float>{0, 25, 50, 160}));
    // One gear would leave the first gear nothing to read.
    EXPECT_EQ(VehicleMath::BuildGearSpeeds(100, 1), (std::vector<float>{0, 160}));
}

TEST(VehicleMathTest, GearsShiftOneStepPerFrameAndOnlyUpWhileRollingForwards) {
    const std::vector<float> gears = VehicleMath::BuildGearSpeeds(150, 6);
    struct Case {
        int gear;
        float speed;
        float rpm;
        int expected;
    };
    // Against the table {0, 25, 50, 75, 100, 210}, gear g moves up on reaching entry g and down
    // when below entry g - 1. Gear 1 goes up at 25 but not at 24, and gear 5 drops at 80 because
    // that is under 100. One call moves one gear, so gear 1 at 90 gives 2. Zero or negative rpm
    // blocks the upshift, gear 5 stays even at 300, and a gear 6 past the end of the table comes
    // back to 5.
    const Case cases[] = {
        {1, 24, 100, 1},  {1, 25, 100, 2},  {1, 25, 0, 1},   {1, 25, -50, 1}, {1, 90, 100, 2}, {4, 100, 100, 5},
        {5, 169, 100, 5}, {5, 300, 100, 5}, {5, 80, 100, 4}, {3, 10, 100, 2}, {1, 0, 0, 1},    {6, 120, 100, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VehicleMath::ShiftGear(c.gear, c.speed, c.rpm, gears), c.expected)
            << "gear " << c.gear << " at " << c.speed << " rpm " << c.rpm;
}

TEST_F(CarTest, SetUpBuildsListsGearsAndHidesTheLights) {
    Car_Controller* car = MakeRigCar(Vector3(0, 0.2f, 0));
    car->controllable = true;  // no race in the scene: stays set
    Step(1, kStep);
    ASSERT_EQ(car->wheelcolliderList.size(), 4u);
    EXPECT_EQ(car->wheelcolliderList[0].get(), car->FL_WheelCollider.get());
    EXPECT_EQ(car->wheelcolliderList[3].get(), car->RR_WheelCollider.get());
    ASSERT_EQ(car->wheelsComponent.size(), 4u);
    for (const auto& wheel : car->wheelcolliderList) {
        EXPECT_EQ(wheel->mass, 50);
        EXPECT_EQ(wheel->suspensionSpring.spring, 25000);
        EXPECT_EQ(wheel->suspensionSpring.damper, 2000);
        EXPECT_EQ(wheel->suspensionSpring.targetPosition, 0.5f);
        EXPECT_EQ(wheel->wheelDampingRate, 1);
    }
    EXPECT_EQ(car->gearSpeeds, (std::vector<float>{0, 25, 50, 75, 100, 210}));
    EXPECT_EQ(car->currentGear, 1);
    EXPECT_EQ(car->nitroTopSpeed, 170);
    EXPECT_EQ(car->speedLimit, 150);
    EXPECT_TRUE(car->controllable);
    EXPECT_FALSE(car->brakelightGroup->activeSelf());
    EXPECT_TRUE(car->nitroGroup->activeSelf());
    // The nitro group is active but its particles do not emit, so at the start the effect is off
    // through emission, not by hiding the group as with the brake lights.
    EXPECT_FALSE(car->nitroGroup->transform()->GetChild(0)->GetComponent<ParticleSystem>()->emission.enabled);
}

TEST_F(CarTest, UnderARaceTheCarWaitsForTheStart) {
    // The race must exist before the car's first step, because that is when the car finds it and
    // clears the flag set below.
    MakeDormantRace();
    Car_Controller* car = MakeRigCar(Vector3(0, 0.2f, 0));
    car->controllable = true;
    Step(1, kStep);
    EXPECT_FALSE(car->controllable);
    car->motorInput = 1;
    Step(50, kStep);
    EXPECT_EQ(car->RL_WheelCollider->motorTorque, 0);
    EXPECT_LT(car->currentSpeed, 1);
}

TEST_F(CarTest, DriftRaceMakesTheCarRearDrivenAndLoose) {
    struct Case {
        RaceType race;
        Car_Controller::Propulsion authored;
        Car_Controller::Propulsion driven;
        float steerHelper;
        bool logged;
    };
    const Case cases[] = {
        {RaceType::Drift, Car_Controller::Propulsion::FWD, Car_Controller::Propulsion::RWD, 0, true},
        {RaceType::Drift, Car_Controller::Propulsion::RWD, Car_Controller::Propulsion::RWD, 0, false},
        {RaceType::Circuit, Car_Controller::Propulsion::FWD, Car_Controller::Propulsion::FWD, 0.8f, false},
    };
    for (const Case& c : cases) {
        // Without this, the message logged by the first row would still be found in the rows that
        // expect none.
        log.Clear();
        MakeDormantRace()->_raceType = c.race;
        Car_Controller* car = MakeRigCar(Vector3(0, 0.2f, 0));
        // Written before the first step, since the car's start reads this value and may replace
        // it.
        car->_propulsion = c.authored;
        Step(1, kStep);
        EXPECT_EQ(car->_propulsion, c.driven);
        EXPECT_EQ(car->steerHelper, c.steerHelper);
        EXPECT_EQ(car->traction, c.race == RaceType::Drift ? 0 : 0.5f);
        EXPECT_EQ(log.Contains(LogLevel::Info, "Setting propulsion to RWD for the drift race"), c.logged);
        Object::DestroyImmediate(car->gameObject());
    }
}

TEST_F(CarTest, FlatOutReachesABelievableTopSpeedAndTheLimiterHoldsIt) {
    Car_Controller* car = SettledCar();
    const float toSixty = DriveUpTo(car, 60);
    EXPECT_GT(toSixty, 3);
    EXPECT_LT(toSixty, 15);
    // In the gear table 60 lies between 50 and 75, which is third gear.
    EXPECT_GE(car->currentGear, 3);

    int topGear = 0;
    float fastest = 0;
    for (int i = 0; i < 2000; ++i) {
        Step(1, kStep);
        topGear = std::max(topGear, car->currentGear);
        fastest = std::max(fastest, car->currentSpeed);
    }
    EXPECT_GE(fastest, 100) << "the car never gets going";
    EXPECT_LE(fastest, 151) << "the limiter lets it run away";
    EXPECT_EQ(topGear, 5);  // the sixth gear begins at 210, beyond the limit
    // An up axis of 0.98 is a tilt of about 11 degrees, so the car is still flat on the road after
    // 40 s at full throttle.
    EXPECT_GT(car->transform()->up().y, 0.98f);
}

TEST_F(CarTest, BrakingStopsTheCarAndLightsTheBrakeLights) {
    Car_Controller* car = SettledCar();
    DriveUpTo(car, 60);
    car->motorInput = 0;
    car->brakeInput = 1;
    Step(5, kStep);
    EXPECT_TRUE(car->brakelightGroup->activeSelf());
    EXPECT_EQ(car->RL_WheelCollider->brakeTorque, 2000);
    EXPECT_EQ(car->RL_WheelCollider->motorTorque, 0);
    EXPECT_EQ(car->FL_WheelCollider->brakeTorque, 0);  // only the driven axle holds
    // Counts the five steps already braked, so t is the whole braking time. From 60 mph, about
    // 26.8 m/s, the 1 to 4 s allowed below mean roughly 6.6 to 26 m/s2. The cap of 10 ends the
    // loop if the car does not stop.
    float t = 5 * kStep;
    while (ForwardSpeed(car) > 0.5f && t < 10) {
        Step(1, kStep);
        t += kStep;
    }
    EXPECT_LT(t, 4);
    EXPECT_GT(t, 1);
    // A light touch is not enough for the lights: 0.3 leaves them off where full braking lit them.
    car->brakeInput = 0.3f;
    Step(1, kStep);
    EXPECT_FALSE(car->brakelightGroup->activeSelf());
}

TEST_F(CarTest, HoldingTheBrakeAtRestReversesUpToTheReverseLimit) {
    Car_Controller* car = SettledCar();
    car->maxReverseSpeed = 10;
    car->brakeInput = 1;
    Step(5, kStep);
    EXPECT_TRUE(car->reversing);
    EXPECT_EQ(car->speedLimit, 10);
    EXPECT_EQ(car->RL_WheelCollider->motorTorque, -800);
    EXPECT_EQ(car->RR_WheelCollider->motorTorque, -800);
    float fastest = 0;
    for (int i = 0; i < 600; ++i) {
        Step(1, kStep);
        fastest = std::max(fastest, car->currentSpeed);
    }
    // The read-out is positive in reverse too, so the direction has to come from the signed
    // forward speed.
    EXPECT_LT(ForwardSpeed(car), -2);
    EXPECT_GE(fastest, 9);
    EXPECT_LE(fastest, 11);
    car->brakeInput = 0;
    Step(1, kStep);
    EXPECT_FALSE(car->reversing);
    EXPECT_EQ(car->speedLimit, 150);
}

TEST_F(CarTest, HandbrakeOverridesTheServiceBrake) {
    Car_Controller* car = SettledCar();
    // The car has to be rolling, because a brake held at rest means reverse and would drive the
    // wheels instead of holding them.
    DriveUpTo(car, 30);
    car->motorInput = 0;
    struct Case {
        float brake, handbrake;
        float front, rear;
    };
    const Case cases[] = {
        {1, 0, 0, 2000},     // service brake on the driven (rear) axle
        {1, 0.5f, 0, 3000},  // both held: only the handbrake, no service torque
        {0, 1, 0, 6000},
        {1, 0.05f, 0, 300},  // a touch of handbrake leaves the service brake on and overrides the rear
    };
    for (const Case& c : cases) {
        car->brakeInput = c.brake;
        car->handbrakeInput = c.handbrake;
        // Called directly, so each row reads the torques of its own inputs and the car does not
        // move on between rows. The handbrake gives 6000 times its input: 0.5 makes 3000 and 0.05
        // makes 300.
        car->FixedUpdate();
        EXPECT_EQ(car->FL_WheelCollider->brakeTorque, c.front) << c.brake << "/" << c.handbrake;
        EXPECT_EQ(car->FR_WheelCollider->brakeTorque, c.front);
        EXPECT_EQ(car->RL_WheelCollider->brakeTorque, c.rear) << c.brake << "/" << c.handbrake;
        EXPECT_EQ(car->RR_WheelCollider->brakeTorque, c.rear);
    }
}

TEST_F(CarTest, SteeringLockShrinksWithSpeed) {
    Car_Controller* car = SettledCar();
    struct Case {
        float speed, input, angle;
    };
    // The lock falls in a straight line from 30 degrees at rest to 15 at 300, twice the top speed,
    // and is held there. At 150 it is 30 - 15 * 150 / 300 = 22.5, and half input to the left gives
    // -11.25.
    const Case cases[] = {
        {0, 1, 30}, {0, -1, -30}, {150, 1, 22.5f}, {150, -0.5f, -11.25f}, {300, 1, 15}, {600, 1, 15}, {75, 0, 0},
    };
    for (const Case& c : cases) {
        car->currentSpeed = c.speed;
        car->steerInput = c.input;
        // A full engine step would renew the read-out and lose the planted speed.
        car->FixedUpdate();
        EXPECT_FLOAT_EQ(car->FL_WheelCollider->steerAngle, c.angle) << c.speed;
        EXPECT_FLOAT_EQ(car->FR_WheelCollider->steerAngle, c.angle) << c.speed;
    }
}

TEST_F(CarTest, CorneringTurnsTheCarWithoutRollingIt) {
    Car_Controller* car = SettledCar();
    DriveUpTo(car, 20);
    const Vector3 heading = car->transform()->forward();
    car->motorInput = 0.3f;
    car->steerInput = 0.5f;
    float lowestUp = 1;
    for (int i = 0; i < 150; ++i) {
        Step(1, kStep);
        lowestUp = std::min(lowestUp, car->transform()->up().y);
    }
    // This angle is unsigned and at most 180, so it tells how far the nose has swung from the old
    // heading but not to which side.
    const float turned = Vector3::Angle(heading, car->transform()->forward());
    EXPECT_GT(turned, 60);
    EXPECT_GT(lowestUp, 0.9f);
    // The car went where it pointed, not sideways.
    EXPECT_GT(Vector3::Dot(car->rigid->velocity().normalized(), car->transform()->forward()), 0.8f);
}

TEST_F(CarTest, NitroBurnsForFourSecondsAndRefillsInTen) {
    Car_Controller* car = SettledCar();
    car->enableNitro = true;
    // The cache is raised as well because it is the value given back when the nitro ends, which is
    // checked as 1000 below.
    car->topSpeed = car->topspeedCache = 1000;  // keep the limiter out of the way
    car->motorInput = 1;
    car->usingNitro = true;
    Step(1, kStep);
    EXPECT_EQ(car->topSpeed, car->nitroTopSpeed);
    // Starts at 1 for the step already taken above. A tank that lasts 4 s loses 0.005 per step,
    // about 200 steps, and one that refills in 10 s gains 0.002 per step, about 500, so the caps
    // of 1000 leave room for both.
    int burning = 1;
    while (car->nitroCapacity > 0 && burning < 1000) {
        Step(1, kStep);
        ++burning;
    }
    EXPECT_NEAR(burning * kStep, 4, 0.05f);
    Step(1, kStep);
    EXPECT_EQ(car->topSpeed, 1000) << "an empty tank gives the top speed back";

    // Holding the button on an empty tank regains nothing; letting go refills it.
    Step(25, kStep);
    EXPECT_EQ(car->nitroCapacity, 0);
    car->usingNitro = false;
    int refilling = 0;
    while (car->nitroCapacity < 1 && refilling < 1000) {
        Step(1, kStep);
        ++refilling;
    }
    EXPECT_NEAR(refilling * kStep, 10, 0.05f);

    // Without throttle the nitro neither burns nor refills.
    car->motorInput = 0;
    car->nitroCapacity = 0.5f;
    car->usingNitro = true;
    Step(10, kStep);
    EXPECT_EQ(car->nitroCapacity, 0.5f);
}

TEST_F(CarTest, SpeedLimiterClampsTheVelocityAndCutsTheMotor) {
    Car_Controller* car = SettledCar();
    car->motorInput = 1;
    Step(5, kStep);
    car->topSpeed = 20;
    // 60 mph is three times the new limit, so the car starts far above it and the drop to 20 must
    // come from the clamp, not from drag.
    car->rigid->SetVelocity(car->transform()->forward() * (60 / 2.237f));
    Step(2, kStep);  // the read-out, then the limit
    EXPECT_NEAR(car->rigid->velocity().magnitude() * 2.237f, 20, 1.5f);
    EXPECT_EQ(car->RL_WheelCollider->motorTorque, 0);
}

TEST_F(CarTest, CrashSoundsAreLouderTheFasterTheCarWas) {
    auto* recorder = GameObject::Create("Sound")->AddComponent<ClipRecorder>();
    Car_Controller* car = MakeRigCar(Vector3(0, 0.2f, 0));
    car->crashSounds = {TestClip("crash")};
    Step(1, kStep);

    Collision hit;
    // Two contacts make two sounds. The first one gets a position of its own, which is checked
    // after the loop.
    hit.contacts.resize(2);
    hit.contacts[0].point = Vector3(1, 2, 3);
    struct Case {
        float relative, speed;
        size_t calls;
        float volume;
    };
    // Below a relative speed of 5 a hit is silent; from 5 on, each contact plays once. The volume
    // rises from 0 at a read-out of 5 to 1 at 100 and is held there: 52.5 gives (52.5 - 5) / 95 =
    // 0.5.
    const Case cases[] = {{4.9f, 100, 0, 0}, {5, 100, 2, 1}, {20, 52.5f, 2, 0.5f}, {20, 5, 2, 0}, {20, 300, 2, 1}};
    for (const Case& c : cases) {
        recorder->calls.clear();
        hit.relativeVelocity = Vector3(0, 0, c.relative);
        car->currentSpeed = c.speed;
        car->OnCollisionEnter(hit);
        ASSERT_EQ(recorder->calls.size(), c.calls) << c.relative;
        for (const auto& call : recorder->calls) {
            EXPECT_EQ(call.clip, "crash");
            EXPECT_FLOAT_EQ(call.volume, c.volume);
            EXPECT_EQ(call.minDistance, 1);
        }
    }
    // The list is cleared at the start of a row, so it still holds the last row's calls here.
    EXPECT_EQ(recorder->calls[0].position, Vector3(1, 2, 3));

    // No clips, or no sound service: silence, and nothing breaks.
    car->crashSounds.clear();
    recorder->calls.clear();
    car->OnCollisionEnter(hit);
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(CarTest, RealCollisionReachesTheCrashSound) {
    auto* recorder = GameObject::Create("Sound")->AddComponent<ClipRecorder>();
    Car_Controller* car = SettledCar();
    car->crashSounds = {TestClip("crash")};
    GameObject* wall = GameObject::Create("Wall");
    // The wall is 1 m deep, so its near face is at 80 - 0.5 = 79.5, where the first contact is
    // expected.
    wall->transform()->SetPosition(Vector3(0, 1, 80));
    wall->AddComponent<BoxCollider>()->SetSize(Vector3(20, 2, 1));
    DriveUpTo(car, 40, 10);
    // The throttle is still held from the drive-up, so the car keeps pushing towards the wall.
    RunSeconds(3, kStep);
    ASSERT_FALSE(recorder->calls.empty());
    EXPECT_GT(recorder->calls[0].volume, 0);
    EXPECT_NEAR(recorder->calls[0].position.z, 79.5f, 1.0f);
}

TEST_F(CarTest, MissingWheelsAreReportedAndTheCarStaysInert) {
    Car_Controller* car = MakeRigCar(Vector3(0, 0.2f, 0));
    // Taken away before the first step, so the start finds the wheel missing. Control and throttle
    // are both given, so zero torque means that the car refuses to drive, not that it lacks input.
    car->RR_WheelCollider = nullptr;
    car->controllable = true;
    car->motorInput = 1;
    Step(20, kStep);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Car_Controller on 'Car' needs"));
    EXPECT_EQ(car->RL_WheelCollider->motorTorque, 0);
}

// Slipstream pushes a car only behind another racer, found through the racer's own object even inside a
// group. The cars hang in the air without gravity, so nothing but the slipstream changes their speed.
TEST_F(CarTest, SlipstreamPullsACarAlongBehindAnotherRacer) {
    struct Case {
        const char* what;
        bool leaderIsRacer;
        const char* leaderLayer;
        float speed;  // m/s, both cars
        float motor;
        bool pulled;
        float aside = 0;   // metres the leader stands off the follower's line
        float ahead = 10;  // metres between the two cars' middles; the boxes are 4.2 m long, 1.8 m wide
    };
    // The edge rows follow from the box sizes. Half the width is 0.9 m, so a leader 0.8 aside is
    // still in line and one 1.2 aside is not. Half the length is 2.1 m, so the tail is 21.5 - 2.1
    // = 19.4 m from the follower's middle in one row and 22.6 - 2.1 = 20.5 m in the other, either
    // side of the 20 m reach.
    const Case cases[] = {
        {"behind a racer", true, "Default", 20, 1, true},
        {"behind a car that is no racer", false, "Default", 20, 1, false},
        {"behind a racer passing through others", true, "IgnoreCollision", 20, 1, false},
        {"at 36 km/h, under the 40 it needs", true, "Default", 10, 1, false},
        {"off the throttle", true, "Default", 20, 0, false},
        {"behind a racer's very edge", true, "Default", 20, 1, true, 0.8f},
        {"beside a racer's edge", true, "Default", 20, 1, false, 1.2f},
        {"with a racer's tail just within the 20 m ray", true, "Default", 20, 1, true, 0, 21.5f},
        {"with a racer's tail just beyond the 20 m ray", true, "Default", 20, 1, false, 0, 22.6f},
    };
    float x = 0;
    for (const Case& c : cases) {
        // Each row gets its own lane, far beyond the ray's reach from the lane before.
        x += 100;
        GameObject* cars = GameObject::Create("Cars");
        auto makeCar = [&](float z) {
            Car_Controller* car = MakeRigCar(Vector3(x, 50, z));
            car->transform()->SetParent(cars->transform(), true);
            car->GetComponent<Rigidbody>()->useGravity = false;
            return car;
        };
        Car_Controller* follower = makeCar(0);
        Car_Controller* leader = makeCar(c.ahead);
        leader->transform()->SetPosition(leader->transform()->position() + Vector3(c.aside, 0, 0));
        // The follower is a racer too, but 60 m away it is well out of the ray's reach, so this
        // car gets no pull from it.
        Car_Controller* alone = makeCar(-60);  // the same car with no one ahead
        // A disabled component still marks its object as a racer, as the pulled rows show, while
        // its own updates stay out of the test.
        follower->gameObject()->AddComponent<Statistics>()->SetEnabled(false);
        if (c.leaderIsRacer) leader->gameObject()->AddComponent<Statistics>()->SetEnabled(false);
        for (Transform* part : RaceManager::ChildNodes(leader->transform(), true))
            part->gameObject()->layer = LayerMask::NameToLayer(c.leaderLayer);
        Step(1, kStep);
        for (Car_Controller* car : {follower, alone}) {
            car->enableSlipstream = true;
            car->slipstreamRayHeight = 0.5f;
            car->controllable = true;
        }
        for (int step = 0; step < 25; ++step) {
            for (Car_Controller* car : {follower, leader, alone}) car->motorInput = c.motor;
            // The leader is put back to its speed on each step. The other two get it once and are
            // then left free, so that a pull can add up.
            leader->rigid->SetVelocity(Vector3(0, 0, c.speed));
            if (step == 0) {
                follower->rigid->SetVelocity(Vector3(0, 0, c.speed));
                alone->rigid->SetVelocity(Vector3(0, 0, c.speed));
            }
            Step(1, kStep);
        }
        // Both cars have the same throttle and starting speed, so the difference is what the
        // slipstream added. A pulled car should gain 2.5 * 25 * 0.02 = 1.25 m/s.
        const float gain = follower->rigid->velocity().z - alone->rigid->velocity().z;
        if (c.pulled)
            EXPECT_NEAR(gain, 2.5f * 25 * kStep, 0.2f) << c.what << ": 2.5 m/s2 for half a second";
        else
            EXPECT_NEAR(gain, 0, 0.05f) << c.what;
        Object::Destroy(cars);
        Step(1, kStep);
    }
}

// Drift scoring reads the flag the car writes each frame: the rear-left tyre sliding sideways past the
// car's own slip limit.
TEST_F(CarTest, TheDriftFlagFollowsTheRearTyresSideSlip) {
    struct Case {
        const char* what;
        Vector3 velocity;  // the car faces +z
        float slipLimit;
        bool drifting;
    };
    // The first and last rows slide alike, about 30 degrees off the nose (8 sideways to 14
    // forward), so the limit alone decides between them.
    const Case cases[] = {
        {"sliding sideways", {8, 0, 14}, 0.35f, true},
        {"driving straight", {0, 0, 16}, 0.35f, false},
        {"sliding within a looser limit", {8, 0, 14}, 50, false},
    };
    for (const Case& c : cases) {
        Car_Controller* car = SettledCar();
        auto* drift = car->gameObject()->AddComponent<DriftPointController>();
        car->sidewaySlipLimit = c.slipLimit;
        // Starts as the opposite of the expected value, so a car that does not write the flag
        // fails the row.
        drift->drifting = !c.drifting;
        car->rigid->SetVelocity(c.velocity);
        Step(3, kStep);
        EXPECT_EQ(drift->drifting, c.drifting) << c.what;
        // The car must be gone before the next row, which settles a new one on the same spot.
        Object::Destroy(car->gameObject());
        Step(1, kStep);
    }
}

// The steering assist turns part of each step's heading change into the velocity, but not while the car
// is in the air, and not for a yaw of ten degrees or more in one step. Two cars alike but for the assist
// show its share alone.
TEST_F(CarTest, SteeringAssistTurnsTheVelocityOnlyOnTheGroundAndForSmallYaws) {
    struct Case {
        const char* what;
        float yaw;  // heading change the assist sees this step, degrees
        bool airborne;
        float turned;  // degrees the assist adds
    };
    // The assist adds its strength times 0.5 times the yaw: 0.8 * 0.5 * 4 = 1.6 degrees.
    const Case cases[] = {
        {"a 4 degree turn on the ground", 4, false, 0.8f * 0.5f * 4},
        {"a 12 degree yaw jump", 12, false, 0},
        {"a 4 degree turn in the air", 4, true, 0},
    };
    float x = 0;
    for (const Case& c : cases) {
        Car_Controller* cars[2];
        for (int k = 0; k < 2; ++k) {
            x += 50;
            cars[k] = MakeRigCar(Vector3(x, c.airborne ? 30.0f : 0.2f, 0));
            // Without gravity the airborne pair still hangs near height 30 after the settling
            // steps, with no ground under its wheels.
            cars[k]->GetComponent<Rigidbody>()->useGravity = !c.airborne;
        }
        Step(50, kStep);
        for (int k = 0; k < 2; ++k) {
            cars[k]->controllable = true;
            // Car 0 has the assist and car 1 does not; the rest of their set-up is the same apart
            // from the lane.
            cars[k]->steerHelper = k == 0 ? 0.8f : 0;
            cars[k]->rigid->SetVelocity(Vector3(0, 0, 20));
            cars[k]->rigid->SetAngularVelocity(Vector3());
        }
        Step(1, kStep);
        float heading[2];
        // Backdates the remembered heading, so the next step sees a yaw the car has not made: for
        // a 4 degree row a car facing 0 remembers -4 and sees +4. It must come right before that
        // step, or an earlier one would use it up.
        for (Car_Controller* car : cars) car->currentRotation = car->transform()->eulerAngles().y - c.yaw;
        Step(1, kStep);
        for (int k = 0; k < 2; ++k) {
            const Vector3 v = cars[k]->rigid->velocity();
            // Direction of travel in degrees, measured from +z towards +x, hence x as the first
            // argument.
            heading[k] = Mathf::Atan2(v.x, v.z) * Mathf::Rad2Deg;
        }
        EXPECT_NEAR(heading[0] - heading[1], c.turned, 0.15f) << c.what;
        for (Car_Controller* car : cars) Object::Destroy(car->gameObject());
        Step(1, kStep);
    }
}

}  // namespace
