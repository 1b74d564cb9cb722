/*
 * Drives the AI opponent through small staged scenes and reads back its state and the inputs it
 * gives its vehicle. Control runs from the target and the obstacles around the car to a required
 * speed, a throttle and an aim point, and then through FeedInput to the motor, brake and steering.
 * A racer ahead shifts the aim point and starts an overtake, while one alongside adds a swerve
 * directly to the steering. Obstacles are moved between steps, so a test has to run frames before
 * it reads the result, and it ends a running overtake before it stages the next case.
 */
#include <algorithm>
#include <vector>

#include "OpponentFixture.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/Transform.h"
#include "race/Brakezone.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

namespace {

TEST_F(OpponentTest, ThrottleAndSteeringFollowTheTarget) {
    struct Case {
        const char* what;
        Vector3 target;
        float yaw;    // of the target: the bend ahead
        float speed;  // the car's read-out; top speed is 100
        float requiredSpeed, motor, brake, steer;
    };
    // The required speed falls from 100 to 30 as the bend grows to 45 degrees, so 22.5 degrees
    // asks for 65. The gap to the current speed becomes the throttle: 65 - 64.8 gives 0.2, and 100
    // - 100.4 gives a brake of 0.4. Steering is 0.01 per degree, so 45 degrees gives 0.45, and the
    // target behind, at about 174 degrees, is cut off at 1.
    const Case cases[] = {
        {"straight and slow: full throttle", {0, 0, 20}, 0, 40, 100, 1, 0, 0},
        {"sharp bend ahead: 30 % of top speed, full brake", {0, 0, 20}, 90, 40, 30, 0, 1, 0},
        {"bend of half the caution angle", {0, 0, 20}, 22.5f, 64.8f, 65, 0.2f, 0, 0},
        {"a little too fast: brake by the excess", {0, 0, 20}, 0, 100.4f, 100, 0, 0.4f, 0},
        {"target 45 degrees right", {10, 0, 10}, 0, 100, 100, 0, 0, 0.45f},
        {"target 45 degrees left", {-10, 0, 10}, 0, 100, 100, 0, 0, -0.45f},
        {"target behind on the right: full lock", {1, 0, -10}, 0, 100, 100, 0, 0, 1},
    };
    MakeDriver();
    for (const Case& c : cases) {
        AimAt(c.target, c.yaw);
        // The speed is written by hand, so each row chooses its gap to the required speed without
        // the car having to drive.
        car->currentSpeed = c.speed;
        Step(3);
        EXPECT_NEAR(ai->requiredSpeed, c.requiredSpeed, 1e-3f) << c.what;
        EXPECT_NEAR(car->motorInput, c.motor, 1e-4f) << c.what;
        EXPECT_NEAR(car->brakeInput, c.brake, 1e-4f) << c.what;
        EXPECT_NEAR(car->steerInput, c.steer, 1e-4f) << c.what;
        EXPECT_EQ(car->handbrakeInput, 0) << c.what;
    }
}

TEST_F(OpponentTest, ASpinAsksForCautionSpeed) {
    MakeDriver();
    auto* body = racer->GetComponent<Rigidbody>();
    // The body has to be dynamic to carry the spin set on the next line.
    body->SetIsKinematic(false);
    body->SetAngularVelocity(Vector3(0, 1.5f, 0));
    car->currentSpeed = 40;
    Step(2);
    EXPECT_NEAR(ai->requiredSpeed, 30, 1e-3f) << "1.5 rad/s times 30 is the full caution angle";
    // At a speed of 40 against the required 30 the car is too fast, so the throttle is cut.
    EXPECT_EQ(car->motorInput, 0);
}

TEST_F(OpponentTest, WanderStaysWithinItsBoundsAndMoves) {
    // Custom leaves the values set below as they are; a preset would overwrite the acceleration
    // wander.
    MakeDriver(AiDifficulty::Custom);
    ai->accelerationWander = 0.6f;
    ai->accelerationFluctationRate = 1;
    ai->maxWanderDistance = 3;
    ai->wanderRate = 0.25f;
    car->currentSpeed = 0;  // far below the top speed: the clamped throttle is 1
    std::vector<float> throttles, offsets;
    for (int frame = 0; frame < 1800; ++frame) {
        Step(1);
        if (frame < 2) continue;
        throttles.push_back(ai->throttle);
        offsets.push_back(ai->offsetTargetPos.x);
        EXPECT_NEAR(ai->offsetTargetPos.z, 20, 1e-4f) << "the wander is sideways to the target";
    }
    auto [minThrottle, maxThrottle] = std::minmax_element(throttles.begin(), throttles.end());
    // The wander only takes away from the throttle: from a full 1, a wander of 0.6 reaches down to
    // 0.4 at the lowest.
    EXPECT_GE(*minThrottle, 0.4f - 1e-5f);
    EXPECT_LE(*maxThrottle, 1.0f + 1e-5f);
    EXPECT_GT(*maxThrottle - *minThrottle, 0.1f) << "the throttle fluctuates";
    auto [minOffset, maxOffset] = std::minmax_element(offsets.begin(), offsets.end());
    EXPECT_GE(*minOffset, -3 - 1e-4f);
    EXPECT_LE(*maxOffset, 3 + 1e-4f);
    EXPECT_GT(*maxOffset - *minOffset, 0.5f) << "the aim point wanders";
}

TEST_F(OpponentTest, FeedInputMapsThrottleSwerveAndReverse) {
    struct Case {
        float throttle, steer, swerve;
        bool reverse;
        float motor, brake, steerInput;
    };
    // A positive throttle goes to the motor and a negative one to the brake, each cut off at 1.
    // The swerve is added twice: -0.4 + 2 * 0.05 = -0.3. In reverse the brake is full whatever the
    // throttle, and the steering is mirrored but the swerve is not: -0.2 + 2 * 0.05 = -0.1.
    const Case cases[] = {
        {0.5f, 0.2f, 0, false, 0.5f, 0, 0.2f},    {-0.3f, 0.2f, 0, false, 0, 0.3f, 0.2f},
        {1.7f, -0.4f, 0.05f, false, 1, 0, -0.3f}, {-2, 0, -0.05f, false, 0, 1, -0.1f},
        {0.8f, 0.2f, 0.05f, true, 0, 1, -0.1f},   {-0.8f, -0.5f, 0, true, 0, 1, 0.5f},
    };
    MakeDriver();
    // With both controllers attached, a single FeedInput call has to give the car and the bike the
    // same inputs.
    ai->bike_controller = bike;
    for (const Case& c : cases) {
        ai->avoidanceSteer = c.swerve;
        ai->reverse = c.reverse;
        // Starts off zero so that the check after the call shows FeedInput releasing the
        // handbrake.
        car->handbrakeInput = 0.7f;
        ai->FeedInput(c.throttle, c.throttle, c.steer);
        for (auto [name, motor, brake, steer] :
             {std::tuple{"car", car->motorInput, car->brakeInput, car->steerInput},
              std::tuple{"bike", bike->motorInput, bike->brakeInput, bike->steerInput}}) {
            EXPECT_NEAR(motor, c.motor, 1e-5f) << name << " throttle " << c.throttle;
            EXPECT_NEAR(brake, c.brake, 1e-5f) << name << " throttle " << c.throttle;
            EXPECT_NEAR(steer, c.steerInput, 1e-5f) << name << " steer " << c.steer << " reverse " << c.reverse;
        }
        EXPECT_EQ(car->handbrakeInput, 0);
    }
}

TEST_F(OpponentTest, DifficultyPresets) {
    MakeDriver();
    struct Range {
        float low, high;
    };
    struct Case {
        AiDifficulty difficulty;
        float acceleration, brake;
        Range wander, nitro;
    };
    const Case cases[] = {
        {AiDifficulty::Easy, 0.5f, 0.5f, {0.5f, 0.75f}, {0, 0.25f}},
        {AiDifficulty::Meduim, 0.8f, 0.8f, {0.1f, 0.25f}, {0.25f, 0.75f}},
        {AiDifficulty::Hard, 1, 1, {0, 0}, {0.5f, 1}},
    };
    for (const Case& c : cases) {
        // The lows start at 1 and the highs at 0, the far ends of the ranges tested, so the draws
        // themselves set both.
        float wanderLow = 1, wanderHigh = 0, nitroLow = 1, nitroHigh = 0;
        for (int k = 0; k < 200; ++k) {
            ai->SetDifficulty(c.difficulty);
            EXPECT_EQ(ai->difficulty, c.difficulty);
            EXPECT_EQ(ai->accelerationSensitivity, c.acceleration);
            EXPECT_EQ(ai->brakeSensitivity, c.brake);
            wanderLow = std::min(wanderLow, ai->accelerationWander);
            wanderHigh = std::max(wanderHigh, ai->accelerationWander);
            nitroLow = std::min(nitroLow, ai->nitroProbability);
            nitroHigh = std::max(nitroHigh, ai->nitroProbability);
        }
        const int level = static_cast<int>(c.difficulty);
        EXPECT_GE(wanderLow, c.wander.low) << level;
        EXPECT_LE(wanderHigh, c.wander.high) << level;
        EXPECT_GE(nitroLow, c.nitro.low) << level;
        EXPECT_LE(nitroHigh, c.nitro.high) << level;
        // The draws spread over the range rather than sitting at one value.
        EXPECT_GT(nitroHigh - nitroLow, 0.8f * (c.nitro.high - c.nitro.low)) << level;
        // Not a strict comparison, because the wander of the Hard preset has no range: its spread
        // and its bound are both 0. For Easy the spread must reach 0.8 * 0.25 = 0.2.
        EXPECT_GE(wanderHigh - wanderLow, 0.8f * (c.wander.high - c.wander.low)) << level;
    }
    // None of these four values matches the Hard preset applied last, so a Custom call that wrote
    // any preset would show.
    ai->accelerationSensitivity = 0.3f;
    ai->brakeSensitivity = 0.2f;
    ai->accelerationWander = 0.9f;
    ai->nitroProbability = 0.1f;
    ai->SetDifficulty(AiDifficulty::Custom);
    EXPECT_EQ(ai->accelerationSensitivity, 0.3f);
    EXPECT_EQ(ai->brakeSensitivity, 0.2f);
    EXPECT_EQ(ai->accelerationWander, 0.9f);
    EXPECT_EQ(ai->nitroProbability, 0.1f);
}

TEST_F(OpponentTest, StartAppliesTheDifficultyAndRandomRates) {
    MakeDriver(AiDifficulty::Hard);
    ai->randomBehaviour = true;
    // The Hard preset is applied during the first frame, not when the component is made, so it
    // replaces this value.
    ai->accelerationWander = 0.5f;
    Step(1);
    EXPECT_EQ(ai->accelerationWander, 0) << "the Hard preset";
    EXPECT_GE(ai->wanderRate, 0.01f);
    EXPECT_LE(ai->wanderRate, 0.25f);
    EXPECT_GE(ai->accelerationFluctationRate, 0.1f);
    EXPECT_LE(ai->accelerationFluctationRate, 1.0f);
    EXPECT_GE(ai->randomValue, 0);
    EXPECT_LE(ai->randomValue, 100);

    GameObject* other = GameObject::Create("Steady");
    other->AddComponent<Statistics>()->SetEnabled(false);
    auto* steady = other->AddComponent<OpponentControl>();
    // Has to be set before the first frame, in which the rates are settled. Without random
    // behaviour they are fixed rather than drawn.
    steady->randomBehaviour = false;
    Step(1);
    EXPECT_EQ(steady->wanderRate, 0.1f);
    EXPECT_EQ(steady->accelerationFluctationRate, 0.5f);
}

TEST_F(OpponentTest, ARacerAheadIsOvertakenOnTheFreeSide) {
    MakeDriver();
    car->currentSpeed = 100;
    GameObject* other = MakeObstacle("Rival", Vector3(0.5f, 0, 10));
    Step(3);
    EXPECT_EQ(ai->aiState, AiState::Overtaking);
    EXPECT_TRUE(ai->overtakeNow);
    EXPECT_TRUE(ai->somethingFront);
    EXPECT_EQ(ai->overtakeTarget.get(), other->transform());
    EXPECT_FLOAT_EQ(ai->avoidOffset, -1.5f) << "it is a little to the right: pass on the left";
    // The target lies straight ahead at x = 0, so the aim point's x is the avoid offset alone.
    EXPECT_NEAR(ai->offsetTargetPos.x, -1.5f, 1e-4f);
    EXPECT_LT(car->steerInput, 0);

    // Clear of the forward rays but still close ahead: the overtake runs out after 5 s.
    other->transform()->SetPosition(Vector3(3, 0, 10));
    // Stops short of the 5 s limit, and the 0.7 s further on pass it, as 4.4 + 0.7 = 5.1. The
    // rival stays near enough all the while that only the time can end the overtake.
    RunSeconds(4.4f);
    EXPECT_EQ(ai->aiState, AiState::Overtaking);
    EXPECT_FALSE(ai->somethingFront);
    EXPECT_FLOAT_EQ(ai->avoidOffset, -1.5f) << "still aiming away from it";
    RunSeconds(0.7f);
    EXPECT_EQ(ai->aiState, AiState::FollowingPath);
    EXPECT_FALSE(ai->overtakeNow);
    EXPECT_EQ(ai->overtakeCounter, 0);
}

TEST_F(OpponentTest, AnOvertakeKeepsItsSideWhileTheRivalCrossesTheNose) {
    MakeDriver();
    car->currentSpeed = 100;
    GameObject* rival = MakeObstacle("Rival", Vector3(0.5f, 0, 10));
    Step(3);
    ASSERT_EQ(ai->aiState, AiState::Overtaking);
    ASSERT_FLOAT_EQ(ai->avoidOffset, -1.5f) << "a little to the right: pass on the left";

    // The rival drifts across (or the car weaves): switching sides now would swing the car into it.
    for (float x : {0.0f, -0.5f, -1.0f, 0.3f, -0.8f}) {
        // Three of the five places are on the left, where a fresh choice of side would give +1.5.
        rival->transform()->SetPosition(Vector3(x, 0, 10));
        Step(2);
        ASSERT_EQ(ai->aiState, AiState::Overtaking);
        EXPECT_FLOAT_EQ(ai->avoidOffset, -1.5f) << "rival at x = " << x;
    }

    // Another racer straight ahead is a new overtake: its side is picked afresh.
    rival->transform()->SetPosition(Vector3(8, 0, 12));
    GameObject* next = MakeObstacle("Next", Vector3(-0.5f, 0, 8));
    Step(2);
    EXPECT_EQ(ai->overtakeTarget.get(), next->transform());
    EXPECT_FLOAT_EQ(ai->avoidOffset, 1.5f) << "a little to the left: pass on the right";

    // Once an overtake ends, the next one on the same racer picks again too.
    Object::Destroy(rival);
    // At 200 m the racer is far past the 20 m at which an overtake ends, which also drops the side
    // that was chosen.
    next->transform()->SetPosition(Vector3(0, 0, 200));
    Step(3);
    ASSERT_EQ(ai->aiState, AiState::FollowingPath);
    // The same racer was passed on the right before and is now a little to the right itself. The
    // offset must flip to -1.5, which a side kept from the last overtake would not do.
    next->transform()->SetPosition(Vector3(0.5f, 0, 10));
    Step(3);
    ASSERT_EQ(ai->aiState, AiState::Overtaking);
    EXPECT_FLOAT_EQ(ai->avoidOffset, -1.5f);
}

TEST_F(OpponentTest, AnOvertakeEndsWhenTheRivalIsFarOrBehind) {
    struct Case {
        Vector3 movedTo;
        bool stillOvertaking;
    };
    // Measured from the origin, the first two places are about 19.2 m and 22.2 m away, either side
    // of the 20 m limit. The last two are about 6.7 m and exactly 5 m away, so the last one sits
    // right on the limit for a racer behind.
    const Case cases[] = {
        {{-3, 0, 19}, true},   // ahead within 20 m
        {{-3, 0, 22}, false},  // more than 20 m away
        {{3, 0, -6}, false},   // behind and more than 5 m away
        {{3, 0, -4}, true},    // behind but close
    };
    MakeDriver();
    GameObject* other = MakeObstacle("Rival", Vector3(0.5f, 0, 10));
    for (const Case& c : cases) {
        // Puts the rival back ahead to start a new overtake, since each row tests how one ends and
        // not how it begins.
        other->transform()->SetPosition(Vector3(0.5f, 0, 10));
        Step(2);
        ASSERT_EQ(ai->aiState, AiState::Overtaking);
        other->transform()->SetPosition(c.movedTo);
        Step(2);
        EXPECT_EQ(ai->aiState == AiState::Overtaking, c.stillOvertaking) << c.movedTo.x << ", " << c.movedTo.z;
        EXPECT_EQ(ai->overtakeNow, c.stillOvertaking);
        // Leave every case with no overtake running.
        other->transform()->SetPosition(Vector3(0, 0, 200));
        Step(2);
        ASSERT_EQ(ai->aiState, AiState::FollowingPath);
    }
}

TEST_F(OpponentTest, OnlyRacersStartOvertakes) {
    MakeDriver();
    // The false makes it an obstacle that is no racer. The rays still report it, but it starts no
    // overtake.
    GameObject* wall = MakeObstacle("Wall", Vector3(0, 0, 10), false);
    Step(3);
    EXPECT_TRUE(ai->somethingFront) << "a wall is something ahead";
    EXPECT_EQ(ai->aiState, AiState::FollowingPath);
    // The ghost takes the same place, so the wall has to go first or it could be what the rays
    // hit.
    Object::Destroy(wall);

    GameObject* ghost = MakeObstacle("Ghost", Vector3(0, 0, 10));
    // The layer is set on the child, not on the root. Changing this one layer back further down is
    // enough to bring the swerve back.
    ghost->transform()->GetChild(0)->gameObject()->layer = LayerMask::NameToLayer("IgnoreCollision");
    Step(3);
    EXPECT_TRUE(ai->somethingFront);
    EXPECT_EQ(ai->aiState, AiState::FollowingPath) << "a racer passing through others is not overtaken";

    // The layer is looked up once and then compared on every hit: alongside, the one passing through is
    // no reason to swerve either.
    car->currentSpeed = 100;
    ghost->transform()->SetPosition(Vector3(2.5f, 0, 0));
    Step(3);
    EXPECT_TRUE(ai->somethingRight);
    EXPECT_EQ(ai->avoidanceSteer, 0) << "no swerve from a racer passing through";
    ghost->transform()->GetChild(0)->gameObject()->layer = 0;
    Step(3);
    EXPECT_FLOAT_EQ(ai->avoidanceSteer, -0.05f) << "back on the ordinary layer it is swerved from";
}

TEST_F(OpponentTest, RacersAlongsideMakeItSwerveAway) {
    struct Case {
        Vector3 at;
        bool left, right;
        float swerve;
    };
    const Case cases[] = {
        {{2.5f, 0, 0}, false, true, -0.05f},  // beside on the right: swerve left
        {{-2.5f, 0, 0}, true, false, 0.05f},
        {{4, 0, 5}, false, true, -0.05f},  // diagonally ahead on the right
        {{-4, 0, 5}, true, false, 0.05f},
    };
    MakeDriver();
    car->currentSpeed = 100;
    for (const Case& c : cases) {
        GameObject* other = MakeObstacle("Neighbour", c.at);
        Step(3);
        EXPECT_EQ(ai->somethingLeft, c.left) << c.at.x << ", " << c.at.z;
        EXPECT_EQ(ai->somethingRight, c.right) << c.at.x << ", " << c.at.z;
        EXPECT_FLOAT_EQ(ai->avoidanceSteer, c.swerve) << c.at.x << ", " << c.at.z;
        // With the target straight ahead the steering has no share of its own, so a swerve of
        // -0.05 comes out as -0.1.
        EXPECT_NEAR(car->steerInput, 2 * c.swerve, 1e-5f) << "the swerve counts twice";
        Object::Destroy(other);
        Step(1);
    }
    // With the last neighbour destroyed, the swerve and the three flags must clear again. A ray
    // that hit the car's own colliders would keep a flag set.
    Step(2);
    EXPECT_EQ(ai->avoidanceSteer, 0);
    EXPECT_FALSE(ai->somethingLeft || ai->somethingRight || ai->somethingFront) << "its own body is not seen";
}

TEST_F(OpponentTest, BumpingIntoARacerAheadStartsAnOvertake) {
    struct Case {
        const char* what;
        Vector3 at;
        bool racer;
        bool overtakes;
    };
    const Case cases[] = {
        {"a racer diagonally ahead", {3.2f, 0, 1.5f}, true, true},
        {"a racer diagonally behind", {3.2f, 0, -1.5f}, true, false},
        {"a wall ahead", {3.2f, 0, 1.5f}, false, false},
    };
    for (const Case& c : cases) {
        // Each row gets a new driver, because the bump pushes the car off its place and may leave
        // an overtake running.
        MakeDriver();
        // Rays too short to see anything: only the bump can start it.
        ai->forwardDistance = ai->angleDistance = ai->sidewayDistance = 0.01f;
        auto* body = racer->GetComponent<Rigidbody>();
        body->SetIsKinematic(false);
        // Without gravity the body keeps its height and meets the obstacle sideways instead of
        // falling.
        body->useGravity = false;
        GameObject* other = MakeObstacle("Other", c.at, c.racer);
        Step(1);
        // At 8 m/s for half a second the car would cover 4 m to the right, enough to reach an
        // obstacle whose middle is 3.2 m away.
        body->SetVelocity(Vector3(8, 0, 0));
        RunSeconds(0.5f);
        EXPECT_EQ(ai->aiState == AiState::Overtaking, c.overtakes) << c.what;
        // Both sides are compared as truth values, so the rows without an overtake also check that
        // the obstacle was not taken as the target.
        EXPECT_EQ(ai->overtakeTarget.get() == other->transform(), c.overtakes) << c.what;
        // The driver's racer and target go too, since the next row makes its own, and leftovers
        // would stand in its way.
        for (GameObject* object : {racer, target, other}) Object::Destroy(object);
        Step(1);
    }
}

// The shipped race scene keeps every car under one grouping object ("Cars"), which carries no Statistics:
// a racer is the nearest object above a collider that does, never the scene root.
TEST_F(OpponentTest, RacersNestedUnderAGroupAreSeenAsRacers) {
    GameObject* cars = GameObject::Create("Cars");
    MakeDriver();
    car->currentSpeed = 100;
    // With the car and its rivals under one parent, a search that went up to the scene root would
    // find "Cars" for all of them, and could tell neither a rival from a wall nor the car from its
    // rivals.
    racer->transform()->SetParent(cars->transform(), false);

    struct Case {
        const char* what;
        Vector3 at;
        bool overtakes;
        float swerve;
    };
    // A racer ahead is answered by the shifted aim point, so its swerve stays 0; one beside is
    // answered by the swerve and starts no overtake.
    const Case cases[] = {
        {"a racer ahead", {0.5f, 0, 10}, true, 0},
        {"a racer beside on the right", {2.5f, 0, 0}, false, -0.05f},
        {"a racer beside on the left", {-2.5f, 0, 0}, false, 0.05f},
    };
    for (const Case& c : cases) {
        GameObject* other = MakeObstacle("Rival", c.at);
        other->transform()->SetParent(cars->transform(), false);
        Step(3);
        EXPECT_EQ(ai->aiState == AiState::Overtaking, c.overtakes) << c.what;
        if (c.overtakes) {
            EXPECT_EQ(ai->overtakeTarget.get(), other->transform()) << "the racer, not its group";
        }
        EXPECT_FLOAT_EQ(ai->avoidanceSteer, c.swerve) << c.what;
        // Far away ends any overtake before the next case.
        other->transform()->SetPosition(Vector3(0, 0, 200));
        // The overtake has to end while the rival still exists, so that the next row starts from
        // path following.
        Step(2);
        ASSERT_EQ(ai->aiState, AiState::FollowingPath);
        Object::Destroy(other);
        Step(1);
    }
    Step(2);
    EXPECT_FALSE(ai->somethingLeft || ai->somethingRight || ai->somethingFront)
        << "its own body is not seen, though it shares the group with the others";

    // A bump from a racer in the same group starts an overtake too.
    ai->forwardDistance = ai->angleDistance = ai->sidewayDistance = 0.01f;
    // As in the bump test above, the rays are too short to see the other racer, so the contact
    // alone has to find the racer above the collider.
    auto* body = racer->GetComponent<Rigidbody>();
    body->SetIsKinematic(false);
    body->useGravity = false;
    GameObject* other = MakeObstacle("Other", Vector3(3.2f, 0, 1.5f));
    other->transform()->SetParent(cars->transform(), false);
    Step(1);
    body->SetVelocity(Vector3(8, 0, 0));
    RunSeconds(0.5f);
    EXPECT_EQ(ai->aiState, AiState::Overtaking);
    EXPECT_EQ(ai->overtakeTarget.get(), other->transform());
}

}  // namespace
