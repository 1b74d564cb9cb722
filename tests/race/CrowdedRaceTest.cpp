/*
 * Checks how AI cars cope with company, banking, slides and being turned round. The crowded races
 * run in the separate game program and are judged from the JSON results it writes. The other tests
 * run inside the test process: a respawn on the shipped oval, single navigation steps of one
 * driver with its physics state set by hand, and respawns in a small built race. The in-process
 * races have to be started before a racer is picked and disturbed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/json/JsonValue.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "race/DriftPointController.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "shell/GameManager.h"
#include "support/ProgramRun.h"
#include "support/RaceFixture.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/OpponentControl.h"

// Full fields of AI cars: contacts in the pack must cost a racer seconds, not half a minute.
namespace {

// --- whole 20-racer races on the shipped tracks, run by the game program ------------------------

struct Spread {
    int racers = 0, finished = 0;
    double winner = 0, slowest = 0;
};

// Plays one whole race in a fresh home directory and condenses its results file into counts and
// times. Failures are reported here without stopping, so the caller still gets a Spread back.
Spread RaceSpread(int track, const std::string& difficulty, int seed) {
    TempDir home;
    const std::string file = home.path() + "/race.json";
    const ProgramRun run =
        RunProgramIn(home.path(), PITLANE_BINARY,
                     "race --track " + std::to_string(track) + " --type Circuit --laps 2 --opponents 19 --difficulty " +
                         difficulty + " --seed " + std::to_string(seed) + " --json " + file);
    EXPECT_EQ(run.status, 0) << run.output;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const JsonValue::ParseResult parsed = JsonValue::Parse(text.str());
    EXPECT_TRUE(parsed.ok) << parsed.error;
    Spread spread;
    const JsonValue* racers = parsed.ok ? parsed.value.Find("racers") : nullptr;
    // Without results the winner's time stays 0, which the caller checks before it divides by it.
    if (!racers) return spread;
    spread.racers = static_cast<int>(racers->size());
    // A high start lets the first finisher's time replace it in the minimum below.
    spread.winner = 1e9;
    for (size_t k = 0; k < racers->size(); ++k) {
        const JsonValue& racer = (*racers)[k];
        // Cars that did not finish are left out of the times, so a missing car shows up only in
        // the finished count. That is why the test checks the count as well as the ratio.
        if (!racer.Find("finished")->asBool()) continue;
        ++spread.finished;
        const double time = racer.Find("totalTime")->asDouble();
        spread.winner = std::min(spread.winner, time);
        spread.slowest = std::max(spread.slowest, time);
    }
    return spread;
}

TEST(CrowdedRace, TwentyRacersFinishCloseOnTheOvalAndTheHarbourLoop) {
    // The races where the pack used to pile up worst: the slowest car 1.34-1.54x the winner.
    struct Case {
        int track;
        const char* difficulty;
        int seed;
    };
    const Case cases[] = {{3, "easy", 2}, {3, "hard", 3}, {0, "hard", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("track " + std::to_string(c.track) + " " + c.difficulty + " seed " + std::to_string(c.seed));
        const Spread spread = RaceSpread(c.track, c.difficulty, c.seed);
        EXPECT_EQ(spread.racers, 20);
        EXPECT_EQ(spread.finished, 20);
        ASSERT_GT(spread.winner, 0);
        // A winner at 200 s allows the last car 250 s.
        EXPECT_LE(spread.slowest / spread.winner, 1.25)
            << "winner " << spread.winner << " s, slowest " << spread.slowest << " s";
    }
}

// --- the shipped oval: a respawn on the banking --------------------------------------------------

class ShippedOvalTest : public EngineTest {
protected:
    static constexpr float kFrame = 1.0f / 50.0f;

    // Loads the scene, then fills in the session before any frame runs, so the race is built from
    // these settings. It waits up to 100 frames (2 s) for the race manager and up to 1000 (20 s)
    // for the start. The result can be null or a race that has not started, so callers check both.
    RaceManager* StartOvalRace() {
        EXPECT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
        GameManager* session = GameManager::Instance;
        if (!session) return nullptr;
        session->GMode = 0;
        session->track = 3;
        session->RType = 0;
        session->Laps = 0;
        session->AICount = 1;
        session->Difficulty = 2;
        for (int frame = 0; frame < 100 && !RaceManager::instance; ++frame) Step(1, kFrame);
        RaceManager* race = RaceManager::instance;
        for (int frame = 0; frame < 1000 && race && !race->raceStarted; ++frame) Step(1, kFrame);
        return race;
    }

    // The tag is checked as well, so a player's car that carries an OpponentControl is passed
    // over. Gives null when there is no AI racer.
    static Statistics* AnAiRacer() {
        for (Statistics* racer : Object::FindObjectsOfType<Statistics>())
            if (racer->GetComponent<OpponentControl>() && !racer->gameObject()->CompareTag("Player")) return racer;
        return nullptr;
    }
};

TEST_F(ShippedOvalTest, ARacerPutBackOnTheBankingSitsSquareToTheRoad) {
    RaceManager* race = StartOvalRace();
    ASSERT_NE(race, nullptr);
    ASSERT_TRUE(race->raceStarted);
    Statistics* racer = AnAiRacer();
    ASSERT_NE(racer, nullptr);

    // The steepest node of the route, by the road under it.
    Transform* node = nullptr;
    Vector3 normal;
    for (const Ref<Transform>& waypoint : Object::FindObjectOfType<WaypointCircuit>()->Waypoints()) {
        RaycastHit hit;
        // The ray starts 3 m above the waypoint and reaches 3 m below it; a waypoint with no
        // surface in that span is skipped.
        if (!Physics::Raycast(waypoint->position() + Vector3(0, 3, 0), Vector3::down, hit, 6)) continue;
        // The y of a unit normal is the cosine of the slope, so the smallest one marks the
        // steepest road.
        if (!node || hit.normal.y < normal.y) {
            node = waypoint.get();
            normal = hit.normal;
        }
    }
    ASSERT_NE(node, nullptr);
    // 0.98 is a slope of about 11.5 degrees. On flatter road, a car set down upright could pass
    // the checks below without being tilted at all.
    ASSERT_LT(normal.y, 0.98f) << "the oval's bends are banked";

    race->RespawnRacer(racer->transform(), node, 3);
    EXPECT_GT(Vector3::Dot(racer->transform()->up(), normal), 0.999f) << "set down tilted with the road";
    EXPECT_GT(Vector3::Dot(racer->transform()->forward(), node->forward()), 0.95f) << "facing along the route";

    // Nothing throws it about once it is down: after the springs take its weight (a fifth of a second)
    // it may turn, but it neither rolls nor pitches.
    auto* body = racer->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    float worstTumble = 0, leastSquare = 1;
    for (int frame = 0; frame < 50; ++frame) {
        Step(1, kFrame);
        const Vector3 spin = body->angularVelocity();
        const Vector3 up = racer->transform()->up();
        // Taking away the part of the spin along the car's own up axis removes its turning and
        // leaves roll and pitch. Frame 10 at 50 frames a second is the fifth of a second allowed
        // for settling.
        if (frame >= 10) worstTumble = std::max(worstTumble, (spin - up * Vector3::Dot(spin, up)).magnitude());
        leastSquare = std::min(leastSquare, Vector3::Dot(up, normal));
    }
    EXPECT_LT(worstTumble, 0.6f) << "radians per second of roll and pitch";
    EXPECT_GT(leastSquare, 0.98f) << "tilted off the road";
}

// --- one AI driver: its steering and braking when the car slides round ------------------------

class SlidingDriverTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The controller never runs: the driver's inputs are read back from it.
        GameObject* controllers = GameObject::Create("Controllers");
        controllers->SetActive(false);
        car = controllers->AddComponent<Car_Controller>();
        car->topSpeed = 100;

        GameObject* racer = GameObject::Create("AI");
        body = racer->AddComponent<Rigidbody>();
        // There is no ground in this scene, so gravity would only make the body fall.
        body->useGravity = false;
        stats = racer->AddComponent<Statistics>();
        stats->SetEnabled(false);
        target = GameObject::Create("Target");
        stats->target = target->transform();
        ai = racer->AddComponent<OpponentControl>();
        ai->difficulty = AiDifficulty::Hard;
        // Random behaviour and wandering are off so that the steering depends on the aim point and
        // the yaw rate alone.
        ai->randomBehaviour = false;
        ai->maxWanderDistance = 0;
        ai->car_controller = car;
        ai->bike_controller = nullptr;
        Step(1);
    }

    // One navigation step with the car moving `speed` m/s ahead while turning `yawRate` rad/s (right
    // positive), its aim point `distance` m away `angle` degrees right of its nose.
    void Drive(float speed, float yawRate, float angle, float distance, float targetYaw = 0) {
        const Vector3 aim = Quaternion::AngleAxis(angle, Vector3::up) * Vector3(0, 0, distance);
        target->transform()->SetPositionAndRotation(aim, Quaternion::Euler(0, targetYaw, 0));
        // Velocities are set directly and the driver's step is called by hand, so no physics step
        // can alter them before the driver reads them.
        body->SetVelocity(Vector3(0, 0, speed));
        body->SetAngularVelocity(Vector3(0, yawRate, 0));
        ai->FixedUpdate();
    }

    Car_Controller* car = nullptr;
    Rigidbody* body = nullptr;
    Statistics* stats = nullptr;
    GameObject* target = nullptr;
    OpponentControl* ai = nullptr;
};

TEST_F(SlidingDriverTest, SteersAgainstTurningBeyondTheArcToItsAimPoint) {
    struct Case {
        const char* what;
        float speed, yawRate, angle;
        float steer;
    };
    // The turning rate of a circle is 2 v sin(angle) / distance; here 2 x 30 x 0.174 / 20, about
    // 0.52 rad/s.
    const float arc = 2 * 30 * std::sin(10 * Mathf::Deg2Rad) / 20;  // rad/s of the arc through a point 10 degrees right
    // Steer is 0.01 per degree to the aim point, less 0.01 per degree of half the yaw rate beyond
    // the arc's. In the last case the excess is 0.4 rad/s: half is 0.2 rad, or 11.46 degrees, so
    // 0.1 - 0.115 gives about -0.015, slightly left although the point is to the right.
    const Case cases[] = {
        {"straight at the aim point", 30, 0, 0, 0},
        {"aim point to the right, turning as the arc asks", 30, arc, 10, 0.1f},
        {"swinging right past the line", 30, 1, 0, -0.5f * Mathf::Rad2Deg * 0.01f},
        {"swinging left past the line", 30, -1, 0, 0.5f * Mathf::Rad2Deg * 0.01f},
        {"aim point right but turning right too fast", 30, arc + 0.4f, 10, 0.1f - 0.2f * Mathf::Rad2Deg * 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drive(c.speed, c.yawRate, c.angle, 20);
        EXPECT_NEAR(car->steerInput, c.steer, 2e-3f);
    }
}

TEST_F(SlidingDriverTest, LiftsOffInsteadOfBrakingWhileSlidingRound) {
    // A sharp bend ahead asks for 30 of its 100: at 80 it brakes hard, unless it is sliding round.
    car->currentSpeed = 80;
    Drive(22, 0.2f, 0, 20, 90);
    EXPECT_FLOAT_EQ(car->brakeInput, 1) << "turning a little: brakes";
    Drive(22, 1.5f, 0, 20, 90);
    EXPECT_FLOAT_EQ(car->brakeInput, 0) << "sliding round: no brake";
    EXPECT_FLOAT_EQ(car->motorInput, 0) << "and no throttle";
}

TEST_F(SlidingDriverTest, ARacerScoringDriftsKeepsItsSlide) {
    ai->gameObject()->AddComponent<DriftPointController>();
    Step(1);
    // The same swing as in the steering cases above, where a racer without a drift scorer steers
    // about -0.29 against it.
    Drive(30, 1, 0, 20);
    EXPECT_NEAR(car->steerInput, 0, 1e-3f) << "no steering against the slide";
    car->currentSpeed = 80;
    Drive(22, 1.5f, 0, 20, 90);
    EXPECT_FLOAT_EQ(car->brakeInput, 1) << "and it brakes into the bend as before";
}

// --- AI racers in a small race: respawns ------------------------------------------------------

class AiRespawnTest : public RaceTest {
protected:
    // A race on the stadium with one AI racer, parked at its grid slot once the race has started.
    Statistics* ParkedAiRacer() {
        MakeSession(0, 3, 0);
        MakeStadiumRace(20, {{"Blue", 20}});
        RunToStart();
        Statistics* blue = Racer("Blue");
        if (!blue) return nullptr;
        // Parked only after the start, so that the race is running and the checks on a racer's
        // direction apply.
        blue->GetComponent<TestDriver>()->drive = false;
        return blue;
    }
};

TEST_F(AiRespawnTest, AnAiRacerFacingBackDownTheRouteIsPutBackAfterTwoSeconds) {
    struct Case {
        float yaw;  // degrees turned from the route
        bool putBack;
    };
    const Case cases[] = {{0, false}, {90, false}, {180, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("turned " + std::to_string(c.yaw) + " degrees");
        Statistics* blue = ParkedAiRacer();
        ASSERT_NE(blue, nullptr);
        Transform* car = blue->transform();
        const Vector3 route = blue->GetComponent<ProgressTracker>()->progressPoint.direction;
        // The yaw is applied on top of the route's heading, so 180 points the car straight back
        // down the route wherever its grid slot is.
        car->SetRotation(Quaternion::AngleAxis(c.yaw, Vector3::up) * Quaternion::LookRotation(route));
        RunSeconds(1.5f);
        EXPECT_EQ(blue->respawns, 0) << "not yet";
        // 2.5 s in all, past the two-second limit but too short for a second respawn, so the count
        // has to be exactly 1.
        RunSeconds(1);
        EXPECT_EQ(blue->respawns, c.putBack ? 1 : 0);
        if (c.putBack) {
            EXPECT_LT(Vector3::Angle(car->forward(), route), 30) << "put back facing along the route";
        }
        // Each case builds its own race, so the old one has to go first.
        ClearScene();
    }
}

TEST_F(AiRespawnTest, ARespawnEndsTheReverseManoeuvre) {
    Statistics* blue = ParkedAiRacer();
    ASSERT_NE(blue, nullptr);
    auto* ai = blue->GetComponent<OpponentControl>();
    // The routine is started directly instead of waiting for the car to get stuck; one frame lets
    // it set the flag.
    ai->StartRoutine(ai->Reverse());
    Step(1);
    ASSERT_TRUE(ai->reverse);
    ai->RespawnRacer();
    EXPECT_FALSE(ai->reverse) << "put back facing the route, it has nothing to back out of";
    EXPECT_EQ(ai->reverseTimer, 0);
    // Clearing the flag is not enough if the routine is still running, since it could set the flag
    // again on a later frame.
    RunSeconds(0.5f);
    EXPECT_FALSE(ai->reverse) << "and the routine does not turn it back on";
}

}  // namespace
