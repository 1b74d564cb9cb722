/*
 * Tests the AI's timed behaviour: reversing when stuck, the respawns, nitro boosts, brake zones
 * and clean-up on deactivation. The vehicle's speed is a number the test writes, and the racer
 * does not move by itself, so a changed position means a respawn. Timers are checked just before
 * and just after they should fire. Several tests start routines or call the trigger handler
 * directly, and they first step a frame or more so that the AI's start cannot overwrite what they
 * set. Tests that loop over cases destroy their objects and step once before the next case.
 */
#include <vector>

#include "OpponentFixture.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/Transform.h"
#include "race/Brakezone.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

namespace {

// Follows one stuck racer through both remedies: the reverse at 3 s and, as that does not help,
// the respawn at 10 s. The speed stays 0 throughout, so the reverse does not restart the count
// towards the respawn.
TEST_F(OpponentTest, AStuckCarReversesThenIsRespawned) {
    MakeRace();
    MakeDriver();
    MakeObstacle("Wall", Vector3(0, 0, 6), false);
    GameObject* node = GameObject::Create("Node7");
    node->transform()->SetPosition(Vector3(50, 0, 50));
    stats->lastPassedNode = node->transform();
    AimAt(Vector3(10, 0, 10));  // steer 0.45 when going forwards
    car->currentSpeed = 0;

    // -1 means not seen yet. Only the first start and the first end of a reverse are recorded.
    float reverseFrom = -1, reverseTo = -1;
    // Long enough for 3 s of being stuck and 3 s of reversing, and short of the respawn.
    // Time::time is used as the time since the start, so the test relies on a clock that begins
    // near 0.
    while (Time::time < 6.5f) {
        Step(1);
        if (ai->reverse && reverseFrom < 0) reverseFrom = Time::time;
        if (!ai->reverse && reverseFrom >= 0 && reverseTo < 0) reverseTo = Time::time;
        // The first 0.1 s is left out, to give the reversed inputs time to reach the car.
        if (ai->reverse && reverseTo < 0 && Time::time > reverseFrom + 0.1f) {
            EXPECT_EQ(car->motorInput, 0);
            EXPECT_EQ(car->brakeInput, 1) << "stopped, the brake drives it backwards";
            EXPECT_NEAR(car->steerInput, -0.45f, 1e-4f) << "mirrored steering";
        }
    }
    EXPECT_NEAR(reverseFrom, 3, 0.05f) << "3 s at walking speed with the wall ahead";
    EXPECT_NEAR(reverseTo - reverseFrom, 3, 0.1f) << "a reverse lasts about 3 s";

    // Runs up to 9.9 s on the clock, and the 0.2 s below then crosses the 10 s mark.
    RunSeconds(9.9f - Time::time);
    EXPECT_EQ(racer->transform()->position().x, 0) << "not yet";
    RunSeconds(0.2f);
    EXPECT_NEAR(racer->transform()->position().x, 50, 1e-3f) << "respawned at the last passed node after 10 s";
    EXPECT_NEAR(racer->transform()->position().z, 50, 1e-3f);
    // The respawn starts the timer afresh, so it holds at most the moments since then.
    EXPECT_LT(ai->stuckTimer, 0.2f);
}

// Takes away one condition at a time. Without a started race, or for a racer that has finished or
// is knocked out, neither remedy may act. Without a wall the reverse is pointless, but the respawn
// must still come.
TEST_F(OpponentTest, TheStuckCheckNeedsARunningRaceAndARacerInIt) {
    struct Case {
        const char* what;
        bool race, started, finished, knockedOut, wall;
        bool reverses, respawns;
    };
    const Case cases[] = {
        {"no race controller", false, false, false, false, true, false, false},
        {"race not started", true, false, false, false, true, false, false},
        {"finished", true, true, true, false, true, false, false},
        {"knocked out", true, true, false, true, true, false, false},
        {"nothing ahead: no reverse, still a respawn", true, true, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        RaceManager* race = c.race ? MakeRace() : nullptr;
        if (race) race->raceStarted = c.started;
        MakeDriver();
        stats->finishedRace = c.finished;
        stats->knockedOut = c.knockedOut;
        GameObject* wall = c.wall ? MakeObstacle("Wall", Vector3(0, 0, 6), false) : nullptr;
        GameObject* node = GameObject::Create("Node");
        node->transform()->SetPosition(Vector3(-40, 0, 0));
        stats->lastPassedNode = node->transform();
        // Slow enough to count as stuck, so a missing reaction is due to the case and not to the
        // speed.
        car->currentSpeed = 2;
        bool reversed = false;
        // The frames have to outlast the 10 s respawn time, or the cases without a respawn would
        // prove nothing.
        for (int frame = 0; frame < 660; ++frame) {
            Step(1);
            reversed = reversed || ai->reverse;
        }
        EXPECT_EQ(reversed, c.reverses) << c.what;
        // The node's x is -40 and the racer starts at 0, so the comparison is true just when the
        // racer was put on the node.
        EXPECT_EQ(racer->transform()->position().x == -40, c.respawns) << c.what;
        // A race or wall left over from one case would change the conditions of the next. Wall and
        // race may be null here.
        for (GameObject* object : {racer, target, node, wall, race ? race->gameObject() : nullptr})
            if (object) Object::Destroy(object);
        Step(1);
    }
}

TEST_F(OpponentTest, ARacerLostFarFromItsRouteIsPutBack) {
    // Moving all the while, so only the distance from its own route point can bring it back.
    struct Case {
        const char* what;
        // The distance to the side and the height are judged separately: 20 to the side is
        // tolerated and 45 is not, while a height of 1.5 is tolerated and 3 is not. The last case
        // lies just 3 to the side, so its height alone must bring the respawn.
        Vector3 offRoute;  // the racer's route point, seen from the racer
        bool respawns;
    };
    const Case cases[] = {
        {"beside the road", {20, 0, 0}, false},
        {"down the embankment", {45, 0, 0}, true},
        {"a little below the line", {0, 1.5f, 0}, false},
        {"under the road, wheels spinning", {3, 3, 0}, true},
    };
    for (const Case& c : cases) {
        RaceManager* race = MakeRace();
        MakeDriver();
        auto* tracker = racer->AddComponent<ProgressTracker>();
        tracker->progressPoint.position = racer->transform()->position() + c.offRoute;
        ai->tracker = tracker;
        // Points the AI at the fixture's target again, now that a tracker with a target object of
        // its own is attached.
        stats->target = target->transform();
        GameObject* node = GameObject::Create("Node");
        node->transform()->SetPosition(Vector3(-40, 0, 0));
        stats->lastPassedNode = node->transform();
        car->currentSpeed = 40;
        // Driving on along the route all the while (it only gets no nearer to it).
        auto drive = [&](float seconds) {
            for (const float end = Time::time + seconds; Time::time < end;) {
                Step(1);
                // Steady progress of 11 per second keeps the headway check quiet, so a respawn
                // here can come just from the distance.
                tracker->progressDistance += 11 * Time::deltaTime;
            }
        };

        // 9.8 s and then 0.4 s more put the two checks on either side of the 10 s respawn time.
        drive(9.8f);
        EXPECT_EQ(racer->transform()->position().x, 0) << c.what << ": not before the respawn time";
        drive(0.4f);
        EXPECT_EQ(racer->transform()->position().x == -40, c.respawns) << c.what;
        EXPECT_EQ(stats->respawns, c.respawns ? 1 : 0) << c.what;
        EXPECT_EQ(ai->stuckTimer, 0) << c.what << ": never stuck";
        // The tracker's target is an object apart from the fixture's, so it needs its own Destroy,
        // and it must be reached before the racer and its tracker go.
        Object::Destroy(tracker->target->gameObject());
        for (GameObject* object : {racer, target, node, race->gameObject()}) Object::Destroy(object);
        Step(1);
    }
}

TEST_F(OpponentTest, ARacerMakingNoHeadwayAlongTheRouteIsPutBack) {
    // Moving all the while and near its route point, so neither the stuck nor the lost check fires: only
    // how far it gets along the route counts.
    struct Case {
        const char* what;
        // The limit lies between 0 and 2: creeping on at 2 gains about 20 in 10 s and is enough,
        // while standing still or going backwards is not.
        float headway;  // metres along the route per second
        bool respawns;
    };
    const Case cases[] = {
        {"racing", 40, false},
        {"creeping on in a pile-up", 2, false},
        {"scraping along a wall the wrong way", -5, true},
        {"beyond the barrier, going nowhere", 0, true},
    };
    for (const Case& c : cases) {
        RaceManager* race = MakeRace();
        MakeDriver();
        auto* tracker = racer->AddComponent<ProgressTracker>();
        // 8 to the side at the same height is well within what the lost check tolerates.
        tracker->progressPoint.position = Vector3(8, 0, 0);
        ai->tracker = tracker;
        GameObject* node = GameObject::Create("Node");
        node->transform()->SetPosition(Vector3(-40, 0, 0));
        stats->lastPassedNode = node->transform();
        car->currentSpeed = 20;
        auto drive = [&](float seconds) {
            for (const float end = Time::time + seconds; Time::time < end;) {
                Step(1);
                // The distance is advanced by hand after the frame, so the AI sees the new value
                // in the next one.
                tracker->progressDistance += c.headway * Time::deltaTime;
            }
        };

        drive(9.8f);
        EXPECT_EQ(racer->transform()->position().x, 0) << c.what << ": not before the respawn time";
        // With both other timers at 0, a respawn in the following 0.4 s can come from the headway
        // check alone.
        EXPECT_EQ(ai->stuckTimer, 0) << c.what << ": never stuck";
        EXPECT_EQ(ai->offRouteTimer, 0) << c.what << ": never lost";
        drive(0.4f);
        EXPECT_EQ(racer->transform()->position().x == -40, c.respawns) << c.what;
        EXPECT_EQ(stats->respawns, c.respawns ? 1 : 0) << c.what;
        Object::Destroy(tracker->target->gameObject());
        for (GameObject* object : {racer, target, node, race->gameObject()}) Object::Destroy(object);
        Step(1);
    }
}

// The lost timer must measure one unbroken stretch off the route. Otherwise short excursions would
// add up to a respawn.
TEST_F(OpponentTest, BackOnTheRouteClearsTheLostTimer) {
    MakeRace();
    MakeDriver();
    auto* tracker = racer->AddComponent<ProgressTracker>();
    ai->tracker = tracker;
    tracker->progressPoint.position = Vector3(60, 0, 0);
    car->currentSpeed = 40;
    // Stays below the 10 s respawn time, so the timer can be read while it is still counting.
    RunSeconds(6);
    EXPECT_NEAR(ai->offRouteTimer, 6, 0.05f);
    // One frame near the route point is enough to drop 6 s of counting to 0.
    tracker->progressPoint.position = Vector3(5, 0, 0);
    Step(1);
    EXPECT_EQ(ai->offRouteTimer, 0);
}

TEST_F(OpponentTest, MovingClearsTheStuckTimer) {
    MakeRace();
    MakeDriver();
    // The limit for being stuck lies between this 3 and the 4 below.
    car->currentSpeed = 3;
    RunSeconds(2);
    EXPECT_NEAR(ai->stuckTimer, 2, 0.05f) << "3 counts as stuck";
    car->currentSpeed = 4;
    Step(2);  // read at the next physics step, checked in the frame after
    EXPECT_EQ(ai->stuckTimer, 0);
}

TEST_F(OpponentTest, NitroTriggersFireByProbability) {
    MakeDriver();
    // Far from the racer at the origin, so no real contact fires the trigger; the calls below are
    // the sole source of firings.
    GameObject* trigger = MakeVolume("Nitro", Vector3(0, 0, 100), "NitroTrigger");
    Collider* volume = trigger->GetComponent<Collider>();
    GameObject* plain = MakeVolume("Plain", Vector3(0, 0, -100));
    // Lets the AI start first, because its start sets nitroProbability and would overwrite the
    // values below.
    Step(1);
    struct Case {
        float probability;
        int low, high;  // firings out of 400
    };
    // The bands are wide enough for chance. At 0.5 about 200 firings are expected with a standard
    // deviation of 10, so 160 to 240 is four deviations each way; at 0.1 it is about 40 with a
    // deviation of 6.
    const Case cases[] = {{0, 0, 0}, {1, 400, 400}, {0.5f, 160, 240}, {0.1f, 20, 70}};
    for (const Case& c : cases) {
        ai->nitroProbability = c.probability;
        int fired = 0;
        for (int k = 0; k < 400; ++k) {
            ai->OnTriggerEnter(volume);
            fired += car->usingNitro ? 1 : 0;
            // A boost still burning would block the next one, so both the routine and the flag are
            // cleared before each new draw.
            ai->StopAllRoutines();
            car->usingNitro = false;
        }
        EXPECT_GE(fired, c.low) << c.probability;
        EXPECT_LE(fired, c.high) << c.probability;
    }
    // With a certain draw, the missing tag is the one thing left that can prevent a boost.
    ai->nitroProbability = 1;
    ai->OnTriggerEnter(plain->GetComponent<Collider>());
    EXPECT_FALSE(car->usingNitro) << "only volumes tagged NitroTrigger";
}

TEST_F(OpponentTest, DrivingIntoANitroTriggerBoostsForFiveSeconds) {
    MakeDriver();
    // The volume begins at z = 25 and the racer's box ends at z = 2, so they do not touch until
    // the racer is moved.
    MakeVolume("Nitro", Vector3(0, 0, 30), "NitroTrigger");
    Step(2);
    ai->nitroProbability = 1;  // after the start, which draws the preset's
    EXPECT_FALSE(car->usingNitro);
    racer->transform()->SetPosition(Vector3(0, 0, 30));
    // The overlap is found by the physics step, so the boost needs a few frames to show.
    Step(3);
    EXPECT_TRUE(car->usingNitro);
    const float started = Time::time;
    while (car->usingNitro && Time::time < started + 8) Step(1);
    EXPECT_NEAR(Time::time - started, 5, 0.1f);
}

TEST_F(OpponentTest, NitroIsHeldBackWithSomethingAheadExceptOnABike) {
    MakeDriver();
    MakeObstacle("Rival", Vector3(0, 0, 15));
    Step(2);
    // The car's case below means nothing unless the sensors have already seen the rival.
    ASSERT_TRUE(ai->somethingFront);
    // The routine runs up to its first wait as soon as it is started, so the flag can be checked
    // without a step.
    ai->StartRoutine(ai->UseNitro(5));
    EXPECT_FALSE(car->usingNitro) << "a car does not boost into a racer ahead";

    // Swapping the controller is enough to turn the racer into a motorbike; the rival is still
    // ahead.
    ai->car_controller = nullptr;
    ai->bike_controller = bike;
    ai->StartRoutine(ai->UseNitro(5));
    EXPECT_TRUE(bike->usingNitro) << "a motorbike fires anyway";
    RunSeconds(5.1f);
    EXPECT_FALSE(bike->usingNitro);
}

// Each obstacle to a boost is set up alone and undone before the next, so a refusal has one
// possible cause.
TEST_F(OpponentTest, NoNitroWhenKnockedOutDisabledOrAlreadyBurning) {
    MakeDriver();
    Step(2);
    stats->knockedOut = true;
    ai->StartRoutine(ai->UseNitro(5));
    EXPECT_FALSE(car->usingNitro) << "knocked out";
    stats->knockedOut = false;

    ai->SetEnabled(false);
    ai->StartRoutine(ai->UseNitro(5));
    EXPECT_FALSE(car->usingNitro) << "disabled";
    ai->SetEnabled(true);

    ai->StartRoutine(ai->UseNitro(1));
    ASSERT_TRUE(car->usingNitro);
    RunSeconds(0.5f);
    ai->StartRoutine(ai->UseNitro(5));  // a second trigger while boosting changes nothing
    // Now 1.1 s after the first boost began: past its end at 1 s, but long before a second one of
    // 5 s would be over.
    RunSeconds(0.6f);
    EXPECT_FALSE(car->usingNitro) << "the first boost ends on time";
}

// Follows the speed limit into a zone, out of it and into a knock-out. The last part depends on
// the zone visited before, because its speed of 35 stays in brakeSpeed and becomes the knocked-out
// racer's limit.
TEST_F(OpponentTest, BrakeZonesAndKnockOutsHoldTheBrakeSpeed) {
    MakeDriver();
    // The zone reaches from z = 35 to 45, clear of the racer's start and of its later place at z =
    // 100.
    MakeVolume("Hairpin", Vector3(0, 0, 40))->AddComponent<Brakezone>()->targetSpeed = 35;
    car->currentSpeed = 80;
    Step(3);
    EXPECT_FALSE(ai->brakezone);
    EXPECT_EQ(ai->topSpeed, 100);

    racer->transform()->SetPosition(Vector3(0, 0, 40));
    Step(3);
    EXPECT_TRUE(ai->brakezone);
    EXPECT_EQ(ai->brakeSpeed, 35);
    EXPECT_EQ(ai->topSpeed, 35);
    EXPECT_EQ(car->motorInput, 0);
    EXPECT_EQ(car->brakeInput, 1) << "45 over the zone's speed";

    racer->transform()->SetPosition(Vector3(0, 0, 100));
    Step(3);
    EXPECT_FALSE(ai->brakezone);
    EXPECT_EQ(ai->brakeSpeed, 35) << "the last zone's speed is kept";
    EXPECT_EQ(ai->topSpeed, 100);

    stats->knockedOut = true;
    Step(2);
    EXPECT_EQ(ai->topSpeed, 35) << "a knocked-out racer cruises at the brake speed";
}

// Covers two gaps: a driver without Statistics, which must leave the controller alone, and one
// without a controller, which still works out its throttle.
TEST_F(OpponentTest, WithoutStatisticsOrControllersNothingIsDriven) {
    GameObject* loose = GameObject::Create("NoStats");
    auto* driver = loose->AddComponent<OpponentControl>();
    driver->car_controller = car;
    // Odd values that the AI would hardly write itself, so an overwritten input is noticed.
    car->motorInput = 0.7f;
    car->steerInput = 0.3f;
    Step(5);
    EXPECT_EQ(car->motorInput, 0.7f) << "a racer without Statistics is never driven";
    EXPECT_EQ(car->steerInput, 0.3f);

    MakeDriver();
    ai->car_controller = nullptr;
    ai->topSpeed = 100;  // no controller to copy it from
    Step(5);
    EXPECT_EQ(ai->target.get(), target->transform());
    EXPECT_NEAR(ai->throttle, 1, 1e-5f) << "it still computes";
    EXPECT_EQ(car->motorInput, 0.7f) << "but feeds nothing";
}

// Deactivation stops routines halfway, so the flags they would have reset at their end must be
// cleared on the way out. Left set, they would keep the racer reversing, boosting or overtaking
// after it is switched on again.
TEST_F(OpponentTest, DeactivatingTheRacerLeavesNoManoeuvreRunning) {
    MakeRace();
    MakeDriver();
    // Slightly to the side and close ahead, which makes the AI start to overtake.
    MakeObstacle("Rival", Vector3(0.5f, 0, 10));
    Step(3);
    ai->StartRoutine(ai->Reverse());
    ai->StartRoutine(ai->UseNitro(5));
    ASSERT_EQ(ai->aiState, AiState::Overtaking);
    racer->SetActive(false);
    // Checked without a step in between, so the clean-up has to happen within SetActive itself.
    EXPECT_EQ(ai->aiState, AiState::FollowingPath);
    EXPECT_FALSE(ai->reverse);
    EXPECT_FALSE(car->usingNitro);
    racer->SetActive(true);
    Step(3);
    EXPECT_EQ(ai->aiState, AiState::Overtaking) << "a new overtake can start";
}

}  // namespace
