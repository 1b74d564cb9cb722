/*
 * Drives wheeled test vehicles in steps of 0.02 s and checks how suspension, tyres, motor and
 * brakes act together. A test lays ground, sets a vehicle a little above it and lets it settle,
 * then sets inputs and steps the world; an input stays in force until it is changed. Results are
 * read from the body's motion and the wheels' ground hits, within tolerances, except that repeated
 * runs must match exactly. Comparing worlds takes a TearDown and SetUp between them.
 */
#include <cmath>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"
#include "support/PhysicsTestScene.h"

namespace {

constexpr float kStep = 0.02f;
constexpr float kHundredKmh = 100 / 3.6f;

class VehicleTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterPhysicsTestTypes();
    }

    // Full throttle from rest until 100 km/h; the time it took, or a negative number.
    float AccelerateToHundred(const TestCar& car, float limit = 20) {
        // The motor is still on when this returns, whether or not the speed was reached, so a
        // caller that goes on to coast or brake must call SetMotor(0). Speed is checked after a
        // step, so the time is a multiple of 0.02 s.
        car.SetMotor(800);
        for (int frame = 1; frame * kStep <= limit; ++frame) {
            Step(1, kStep);
            if (car.forwardSpeed() >= kHundredKmh) return frame * kStep;
        }
        return -1;
    }

    // Gives the largest slip, sign dropped, among wheels first to last, both included; 0 and 1 are
    // the front pair, 2 and 3 the rear. Wheels off the ground are passed over, so with none
    // grounded the result is 0, the same as for perfect grip.
    static float MaxAbsSlip(const TestCar& car, int first, int last, bool sideways) {
        float most = 0;
        for (int i = first; i <= last; ++i) {
            WheelHit hit;
            if (car.wheels[i]->GetGroundHit(hit))
                most = std::max(most, std::fabs(sideways ? hit.sidewaysSlip : hit.forwardSlip));
        }
        return most;
    }
};

TEST_F(VehicleTest, CarSettlesToASteadyRideHeightWithGroundedWheels) {
    MakeGround(Asphalt());
    TestCar car = MakeCar(Vector3(0, 0.3f, 0));
    RunSeconds(2, kStep);

    float lowest = 1e9f, highest = -1e9f, fastest = 0;
    for (int frame = 0; frame < 50; ++frame) {
        Step(1, kStep);
        float height = car.root->transform()->position().y;
        lowest = std::min(lowest, height);
        highest = std::max(highest, height);
        fastest = std::max(fastest, std::fabs(car.body->velocity().y));
    }
    EXPECT_LT(fastest, 0.01f);
    EXPECT_LT(highest - lowest, 0.001f) << "the body jitters";
    // At rest the springs sit near their target: mounts 0.3 up, wheel centre 0.1 below them.
    EXPECT_NEAR(lowest, 0.34f - 0.3f + 0.1f, 0.03f);
    for (WheelCollider* wheel : car.wheels) {
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit)) << wheel->gameObject()->name;
        EXPECT_TRUE(wheel->isGrounded());
        EXPECT_GT(hit.normal.y, 0.99f);
        EXPECT_LT(std::fabs(hit.forwardSlip), 0.01f);
        EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.01f);
        // A quarter of the car's weight is 1200 * 9.81 / 4 = 2943 N; the 200 N leave room for an
        // uneven split between the axles.
        EXPECT_NEAR(hit.force, 1200 * 9.81f / 4, 200);
        EXPECT_EQ(hit.collider->gameObject()->name, "Ground");
    }
}

TEST_F(VehicleTest, FullThrottleReachesHundredThenCoastsDown) {
    MakeGround(Asphalt());
    TestCar car = MakeCar(Vector3(0, 0.2f, 0));
    RunSeconds(1, kStep);
    float time = AccelerateToHundred(car);
    EXPECT_GE(time, 4.0f);
    EXPECT_LE(time, 12.0f);
    EXPECT_GT(car.rearLeft()->rpm(), 0);
    EXPECT_NEAR(car.root->transform()->position().x, 0, 0.5f) << "drifts sideways on a straight run";

    car.SetMotor(0);
    // From a release at about 27.8 m/s, the speed after 5 s must lie between 13.9 and 27.3.
    float released = car.forwardSpeed();
    RunSeconds(5, kStep);
    float coasting = car.forwardSpeed();
    EXPECT_LT(coasting, released - 0.5f);
    EXPECT_GT(coasting, released * 0.5f) << "coasting should not brake hard";
}

TEST_F(VehicleTest, FullBrakeFromHundredStopsWithLockedWheels) {
    MakeGround(Asphalt());
    TestCar car = MakeCar(Vector3(0, 0.2f, 0));
    RunSeconds(1, kStep);
    ASSERT_GT(AccelerateToHundred(car), 0);
    car.SetMotor(0);
    car.SetBrake(3000);
    float start = car.root->transform()->position().z;
    float lockedSlip = 0;
    // The cap of 500 steps, or 10 s, ends the loop even if the car does not stop.
    for (int frame = 0; frame < 500 && car.forwardSpeed() > 0.05f; ++frame) {
        Step(1, kStep);
        // Read about half a second into braking, when the wheels have had time to lock but the car
        // is still moving fast.
        if (frame == 25) lockedSlip = MaxAbsSlip(car, 0, 3, false);
    }
    float distance = car.root->transform()->position().z - start;
    EXPECT_LT(car.forwardSpeed(), 0.05f);
    // By v * v / (2 * d) from 27.8 m/s, 30 m means a mean deceleration of about 12.9 metres per
    // second squared, and 80 m about 4.8.
    EXPECT_GE(distance, 30);
    EXPECT_LE(distance, 80);
    EXPECT_GT(lockedSlip, 0.9f) << "the wheels should lock (forward slip -1)";
    WheelHit hit;
    ASSERT_TRUE(car.frontLeft()->GetGroundHit(hit));
    EXPECT_NEAR(car.frontLeft()->rpm(), 0, 1);

    RunSeconds(1, kStep);
    EXPECT_LT(car.body->velocity().magnitude(), 0.02f) << "a braked car at rest creeps";
}

TEST_F(VehicleTest, SteadySteerAtFiftyHoldsACircle) {
    MakeGround(Asphalt());
    TestCar car = MakeCar(Vector3(0, 0.2f, 0));
    RunSeconds(1, kStep);
    car.SetMotor(800);
    while (car.forwardSpeed() < 50 / 3.6f) Step(1, kStep);
    car.SetMotor(0);
    car.SetSteer(6);
    // Lets the turn settle, so the recorded path leaves out the entry into it.
    RunSeconds(3, kStep);
    // Hold the speed with a little throttle and watch the path for a while.
    std::vector<Vector3> path;
    for (int frame = 0; frame < 250; ++frame) {
        float error = 50 / 3.6f - car.forwardSpeed();
        // The throttle grows with the missing speed: 1 m/s too slow gives 400, 2 m/s or more the
        // full 800. Above the target it is 0, and the car slows by itself.
        car.SetMotor(Mathf::Clamp(error * 400, 0.0f, 800.0f));
        Step(1, kStep);
        path.push_back(car.root->transform()->position());
    }
    // The centre of the circle through three far-apart points, and every point's distance to it.
    auto circleCentre = [](Vector3 a, Vector3 b, Vector3 c) {
        // d is four times the signed area of the triangle in the xz plane. It is 0 for points on
        // one line, so the three must come from a path that really curves.
        float d = 2 * (a.x * (b.z - c.z) + b.x * (c.z - a.z) + c.x * (a.z - b.z));
        float ux = ((a.x * a.x + a.z * a.z) * (b.z - c.z) + (b.x * b.x + b.z * b.z) * (c.z - a.z) +
                    (c.x * c.x + c.z * c.z) * (a.z - b.z)) /
                   d;
        float uz = ((a.x * a.x + a.z * a.z) * (c.x - b.x) + (b.x * b.x + b.z * b.z) * (a.x - c.x) +
                    (c.x * c.x + c.z * c.z) * (b.x - a.x)) /
                   d;
        return Vector3(ux, 0, uz);
    };
    // These are samples 0, 83 and 166 of 250, about 1.7 s apart, which at 13.9 m/s is some 23 m of
    // path between neighbours.
    Vector3 centre = circleCentre(path[0], path[path.size() / 3], path[2 * path.size() / 3]);
    float radius = Vector3::Distance(Vector3(path[0].x, 0, path[0].z), centre);
    float worst = 0;
    for (const Vector3& point : path)
        worst = std::max(worst, std::fabs(Vector3::Distance(Vector3(point.x, 0, point.z), centre) - radius));
    EXPECT_GT(radius, 15);
    EXPECT_LT(radius, 60);
    EXPECT_LT(worst, 0.05f * radius);
    // The car set off along +z with +x to its right, so a right turn has its centre at positive x.
    EXPECT_GT(centre.x, 0) << "steering right turns right";
    EXPECT_LT(MaxAbsSlip(car, 2, 3, true), 0.2f) << "a steady turn grips";
    EXPECT_GT(car.root->transform()->up().y, 0.95f);
}

TEST_F(VehicleTest, HandbrakeAtSpeedSlidesTheRear) {
    MakeGround(Asphalt());
    TestCar car = MakeCar(Vector3(0, 0.2f, 0));
    RunSeconds(1, kStep);
    car.SetMotor(800);
    while (car.forwardSpeed() < 60 / 3.6f) Step(1, kStep);
    car.SetMotor(0);
    car.SetSteer(12);
    car.SetHandbrake(6000);
    float rearSlide = 0;
    // The first frame in which each axle's sideways slip passes 0.35. The value -1 means not yet,
    // and testing for it keeps later frames from overwriting the first.
    int rearBreaks = -1, frontBreaks = -1;
    for (int frame = 0; frame < 75; ++frame) {
        Step(1, kStep);
        float rear = MaxAbsSlip(car, 2, 3, true);
        rearSlide = std::max(rearSlide, rear);
        if (rearBreaks < 0 && rear > 0.35f) rearBreaks = frame;
        if (frontBreaks < 0 && MaxAbsSlip(car, 0, 1, true) > 0.35f) frontBreaks = frame;
    }
    EXPECT_GT(rearSlide, 0.35f);
    ASSERT_GE(rearBreaks, 0);
    // The front may hold throughout or let go in a later frame; letting go in the same frame as
    // the rear fails.
    EXPECT_TRUE(frontBreaks < 0 || frontBreaks > rearBreaks) << "the rear should break away first";
    EXPECT_GT(car.root->transform()->up().y, 0.9f) << "a slide is not a roll";
}

TEST_F(VehicleTest, GrassLetsTheWheelsSpinEarlierThanAsphalt) {
    struct Case {
        const char* name;
        std::shared_ptr<PhysicMaterial> material;
        float slip = 0;
    };
    std::vector<Case> cases = {{"asphalt", Asphalt()}, {"grass", Grass()}};
    // Taken by reference, because the slip is stored in the case and compared after the loop.
    for (Case& surface : cases) {
        TearDown();
        SetUp();
        MakeGround(surface.material);
        TestCar car = MakeCar(Vector3(0, 0.2f, 0));
        RunSeconds(1, kStep);
        car.SetMotor(800);
        for (int frame = 0; frame < 50; ++frame) {
            Step(1, kStep);
            // Keeps the peak over one second of throttle, so a short burst of wheelspin counts
            // too.
            surface.slip = std::max(surface.slip, MaxAbsSlip(car, 2, 3, false));
        }
    }
    EXPECT_LT(cases[0].slip, 0.4f) << "800 N m should not spin the rear on asphalt";
    EXPECT_GT(cases[1].slip, 0.4f) << "on grass it should";
}

TEST_F(VehicleTest, CarOnItsRoofStaysThere) {
    MakeGround(Asphalt());
    TestCar car = MakeCar(Vector3(0, 1.2f, 0));
    // Half a turn about z puts the roof down and the wheels up, so the car lands on its body.
    car.root->transform()->SetRotation(Quaternion::Euler(0, 0, 180));
    RunSeconds(3, kStep);
    EXPECT_LT(car.root->transform()->up().y, -0.95f);
    EXPECT_LT(car.body->velocity().magnitude(), 0.05f);
    for (WheelCollider* wheel : car.wheels) {
        WheelHit hit;
        EXPECT_FALSE(wheel->GetGroundHit(hit));
        EXPECT_EQ(hit.normal, Vector3::zero);
    }
}

TEST_F(VehicleTest, CarLeavingAnEdgeFallsWithWheelsInTheAir) {
    MakeGround(Asphalt(), 0, kTrackLayer, Vector3(0, 0, 0), Vector3(20, 1, 30));
    TestCar car = MakeCar(Vector3(0, 0.2f, 0));
    RunSeconds(1, kStep);
    car.SetMotor(800);
    float lowest = 0;
    bool sawAllAirborne = false;
    for (int frame = 0; frame < 300; ++frame) {
        Step(1, kStep);
        lowest = std::min(lowest, car.root->transform()->position().y);
        bool airborne = true;
        for (WheelCollider* wheel : car.wheels) airborne = airborne && !wheel->isGrounded();
        // The slab is 30 m long about the origin and ends at z = 15. Asking for more than 17 keeps
        // a hop above the slab from counting as leaving it.
        if (airborne && car.root->transform()->position().z > 17) sawAllAirborne = true;
    }
    EXPECT_TRUE(sawAllAirborne);
    EXPECT_LT(lowest, -5);
    WheelHit hit;
    EXPECT_FALSE(car.rearLeft()->GetGroundHit(hit));
    EXPECT_EQ(hit.collider, nullptr);
}

TEST_F(VehicleTest, SameInputsGiveTheSameTrajectory) {
    auto drive = [this] {
        MakeGround(Asphalt());
        TestCar car = MakeCar(Vector3(0, 0.3f, 0));
        MakeCar(Vector3(0.5f, 0.3f, 12), 10);  // a second car in the same world
        std::vector<Vector3> trace;
        for (int frame = 0; frame < 400; ++frame) {
            // Throttle covers frames 0 to 199, steering starts at 101 and the handbrake at 251, so
            // the trace includes a turn under power and one while coasting.
            car.SetMotor(frame < 200 ? 800 : 0);
            car.SetSteer(frame > 100 ? 15 : 0);
            car.SetHandbrake(frame > 250 ? 6000 : 0);
            Step(1, kStep);
            trace.push_back(car.root->transform()->position());
            // With two entries a frame, sample i belongs to frame i / 2: even ones are positions,
            // odd ones angular velocities. Sample 501 is the spin of frame 250.
            trace.push_back(car.body->angularVelocity());
        }
        return trace;
    };
    std::vector<Vector3> first = drive();
    TearDown();
    SetUp();
    std::vector<Vector3> second = drive();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        // No tolerance is given, since a tiny difference can grow from step to step. ASSERT stops
        // at the first mismatch, where the runs part.
        ASSERT_EQ(first[i].x, second[i].x) << "sample " << i;
        ASSERT_EQ(first[i].y, second[i].y) << "sample " << i;
        ASSERT_EQ(first[i].z, second[i].z) << "sample " << i;
    }
}

TEST_F(VehicleTest, BikeStandsUprightAndRidesStraight) {
    MakeGround(Asphalt());
    TestBike bike = MakeBike(Vector3(0, 0.2f, 0));
    RunSeconds(2, kStep);
    EXPECT_GT(bike.root->transform()->up().y, 0.999f);
    EXPECT_LT(std::fabs(bike.body->velocity().y), 0.01f);
    EXPECT_TRUE(bike.front->isGrounded());
    EXPECT_TRUE(bike.rear->isGrounded());
    EXPECT_NEAR(bike.front->sprungMass() + bike.rear->sprungMass(), 200, 0.5f);

    bike.rear->motorTorque = 1000;
    // A sideways shove tips an unfrozen bike; this one only slides.
    bike.body->AddForceAtPosition(Vector3(400, 0, 0), bike.root->transform()->TransformPoint(Vector3(0, 1, 0)),
                                  ForceMode::Impulse);
    // The shove is 400 N s, applied 1 m above the bike's origin. On the 200 kg its wheels carry,
    // that adds about 2 m/s sideways.
    RunSeconds(4, kStep);
    // Pitch and yaw leave right().y at 0 and only roll changes it, so the limit can be tight;
    // up().y also moves with pitch and gets more room.
    EXPECT_NEAR(bike.root->transform()->right().y, 0, 1e-3f) << "no roll";
    EXPECT_GT(bike.root->transform()->up().y, 0.99f);
    EXPECT_GT(Vector3::Dot(bike.body->velocity(), bike.root->transform()->forward()), 10);
    EXPECT_GT(bike.rear->rpm(), 0);
}

TEST_F(VehicleTest, WheelPoseFollowsSuspensionSteerAndSpin) {
    MakeGround(Asphalt());
    TestCar car = MakeCar(Vector3(0, 0.2f, 0));
    RunSeconds(1, kStep);
    car.SetSteer(20);
    Step(1, kStep);
    Vector3 position;
    Quaternion rotation;
    car.frontLeft()->GetWorldPose(position, rotation);
    WheelHit hit;
    ASSERT_TRUE(car.frontLeft()->GetGroundHit(hit));
    EXPECT_NEAR(position.y - hit.point.y, 0.34f, 0.01f) << "the visible wheel stands on the ground";
    // Gives the wheel's heading only while it has hardly turned, as here before any throttle; spin
    // would tilt this vector out of the level plane.
    Vector3 axle = rotation * Vector3::forward;
    EXPECT_NEAR(Vector3::SignedAngle(car.root->transform()->forward(), axle, Vector3::up), 20, 0.5f);

    car.SetSteer(0);
    car.SetMotor(800);
    RunSeconds(1, kStep);
    Quaternion before;
    car.rearLeft()->GetWorldPose(position, before);
    Step(1, kStep);
    Quaternion after;
    car.rearLeft()->GetWorldPose(position, after);
    float turned = Vector3::Angle(before * Vector3::forward, after * Vector3::forward);
    // One rpm is 360 / 60 = 6 degrees a second, so 100 rpm turns the wheel 100 * 6 * 0.02 = 12
    // degrees in a step. Angle cannot exceed 180, so the comparison holds up to 1500 rpm.
    EXPECT_NEAR(turned, car.rearLeft()->rpm() * 6 * kStep, 1.0f) << "the visible wheel turns with the rpm";
    EXPECT_NEAR(car.rearLeft()->rpm() * 2 * Mathf::PI / 60 * 0.34f, car.forwardSpeed(), 0.5f)
        << "a gripping wheel rolls at the ground's speed";
}

TEST_F(VehicleTest, TheTyreHeadsWhereTheWheelIsSteeredThisStep) {
    // A wheel keeps the turn of the angle it last steered by; whatever the sequence of angles (held,
    // changed, back to straight, a negative zero), the tyre must pull along this step's heading.
    MakeGround(Asphalt());
    TestCar car = MakeCar(Vector3(0, 0.2f, 0));
    RunSeconds(1, kStep);
    for (float steer : {0.0f, 20.0f, 20.0f, -15.0f, -15.0f, 0.0f, -0.0f, 35.0f, 0.0f}) {
        car.SetSteer(steer);
        Step(1, kStep);
        for (int i = 0; i < 4; ++i) {
            WheelHit hit;
            ASSERT_TRUE(car.wheels[i]->GetGroundHit(hit));
            const float expected = i < 2 ? steer : 0;
            // Measured from the car's own forward, so any yaw of the body drops out.
            EXPECT_NEAR(Vector3::SignedAngle(car.root->transform()->forward(), hit.forwardDir, Vector3::up), expected,
                        0.2f)
                << "wheel " << i << " steered " << steer;
        }
    }
}

TEST_F(VehicleTest, AWheelMovedBetweenStepsCastsFromItsNewMount) {
    // A wheel's mount is worked out once per step and shared by its suspension ray, the sprung
    // masses and the tyre forces; the next step must see where it has been moved to since.
    MakeGround(Asphalt());
    TestCar car = MakeCar(Vector3(0, 0.2f, 0));
    RunSeconds(1, kStep);
    Transform* mount = car.frontLeft()->transform();
    // The shifts add up: the mount stands 0, then 0.3, then -0.3 from where it began.
    for (float shift : {0.0f, 0.3f, -0.6f}) {
        mount->SetLocalPosition(mount->localPosition() + Vector3(shift, 0, 0));
        Step(1, kStep);
        WheelHit hit;
        ASSERT_TRUE(car.frontLeft()->GetGroundHit(hit));
        // Taken after the step, from where the mount is now. It matches the contact in x and z
        // because the car stands nearly level and still, so the ray runs almost straight down.
        const Vector3 below = mount->TransformPoint(car.frontLeft()->center);
        EXPECT_NEAR(hit.point.x, below.x, 0.01f) << "shifted by " << shift;
        EXPECT_NEAR(hit.point.z, below.z, 0.01f) << "shifted by " << shift;
    }
}

TEST_F(VehicleTest, WheelRaysIgnoreTheirOwnCarButStandOnOthers) {
    MakeGround(Asphalt());
    // The crate's top is at y = 1, and its 5000 kg against the car's 1200 make it a steady floor.
    GameObject* crate = MakeBox("Crate", Vector3(0, 0.5f, 0), Vector3(4, 1, 6), 5000);
    (void)crate;
    TestCar car = MakeCar(Vector3(0, 1.3f, 0));
    RunSeconds(2, kStep);
    for (WheelCollider* wheel : car.wheels) {
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        EXPECT_EQ(hit.collider->gameObject()->name, "Crate") << wheel->gameObject()->name;
    }
    // The crate's top plus the ride height: wheel radius 0.34, plus 0.1 from wheel centre up to
    // mount, less the mount's 0.3 above the root, is 0.14.
    EXPECT_NEAR(car.root->transform()->position().y, 1.0f + 0.14f, 0.05f);
}

}  // namespace
