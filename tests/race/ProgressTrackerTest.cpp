/*
 * Checks how a racer's position becomes distance along the route, a target ahead of it and a
 * completion percentage. Most tests hold the race on the starting grid, put the player at a known
 * route distance and let frames pass while the tracker closes in on that place. Others set the
 * tracker's or the statistics' fields by hand to reach knocked-out and finished racers. The last
 * leaves out the race controller, without which the tracker does no work.
 */
#include <gtest/gtest.h>

#include "platform/core/Mathf.h"
#include "platform/scene/GameObject.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "support/RaceFixture.h"

namespace {

class ProgressTrackerTest : public RaceTest {
protected:
    // A race that never starts (the grid screen waits for a button), so racers stand where they are put.
    void StandingRace(int laps = 1) {
        MakeStadiumRace(20, {{"A", 20}}, [&](RaceManager& r) {
            r.showStartingGrid = true;
            r.totalLaps = laps;
        });
        Step(1);
    }
    ProgressTracker* Tracker() { return player->GetComponent<ProgressTracker>(); }
    void PlaceOnRoute(float distance) {
        // The racer is turned along the route as well as moved onto it, so its heading agrees with
        // the direction of travel at that distance.
        RoutePoint point = circuit->GetRoutePoint(distance);
        player->transform()->SetPositionAndRotation(point.position, Quaternion::LookRotation(point.direction));
    }
};

TEST_F(ProgressTrackerTest, CreatesItsTargetNamedAfterTheRacerAndSharesItWithTheStatistics) {
    StandingRace();
    ProgressTracker* tracker = Tracker();
    ASSERT_NE(tracker->target.get(), nullptr);
    EXPECT_EQ(tracker->target.get(), PlayerStats()->target.get());
    EXPECT_EQ(tracker->target->gameObject()->name, "You Progress Tracker");
    EXPECT_EQ(tracker->circuit.get(), circuit);

    // The reference turns false once its object is destroyed, so it can be tested after the racer
    // is gone. The steps give the destruction time to take place.
    Ref<GameObject> target = tracker->target->gameObject();
    Object::Destroy(player);
    Step(2);
    EXPECT_FALSE(target) << "the target goes with its racer";
}

TEST_F(ProgressTrackerTest, AStandingRacerDrawsItsProgressToItsPlaceWithTheTargetAhead) {
    StandingRace();
    PlaceOnRoute(40);  // on the first straight, where route distance and straight-line gap agree
    ProgressTracker* tracker = Tracker();
    tracker->progressDistance = 0;
    // Half the gap each frame: 20, 30, 35, ...
    Step(1);
    EXPECT_NEAR(tracker->progressDistance, 20, 0.01f);
    Step(1);
    EXPECT_NEAR(tracker->progressDistance, 30, 0.01f);
    RunSeconds(20);
    EXPECT_NEAR(tracker->progressDistance, 40, 0.01f);
    EXPECT_NEAR(tracker->speed, 0, 0.01f);
    // With the racer at rest at 40, the target settles 20 units further along the route, at 60.
    EXPECT_LT((tracker->target->position() - circuit->GetRoutePosition(60)).magnitude(), 0.05f);
    const float settled = tracker->progressDistance;
    RunSeconds(2);
    EXPECT_NEAR(tracker->progressDistance, settled, 1e-4f) << "and stays there";
}

TEST_F(ProgressTrackerTest, ARacerWellBehindItsProgressPullsItBack) {
    StandingRace();
    PlaceOnRoute(0);
    ProgressTracker* tracker = Tracker();
    // The progress starts 40 units ahead of the racer. It need not return to exactly 0, because
    // the pull back ends once the lead is within 5 units, hence the range below.
    tracker->progressDistance = 40;
    RunSeconds(5);
    // Progress only moves back while the racer is more than 5 units behind it.
    EXPECT_GE(tracker->progressDistance, 0);
    EXPECT_LE(tracker->progressDistance, 5);
}

TEST_F(ProgressTrackerTest, CompletionIsTheShareOfTheWholeRaceInTwoDecimals) {
    StandingRace(4);
    PlaceOnRoute(100);
    RunSeconds(20);
    ProgressTracker* tracker = Tracker();
    // Progress is measured against all four laps: on a loop of 500 units, 100 units would be 100 /
    // 2000 = 5 percent, not 20.
    float expected = tracker->progressDistance / (circuit->Length * 4) * 100;
    // Rounding to two decimals moves a value by at most 0.005, which is the tolerance here. The
    // next check shows that the rounding took place, since a hundred times the result must be a
    // whole number.
    EXPECT_NEAR(tracker->raceCompletion, expected, 0.005f);
    EXPECT_NEAR(tracker->raceCompletion * 100, Mathf::Round(tracker->raceCompletion * 100), 1e-3f);
}

TEST_F(ProgressTrackerTest, KnockedOutRacersKeepTheirCompletionRoundedHalvesToEven) {
    StandingRace();
    Statistics* stats = PlayerStats();
    ProgressTracker* tracker = Tracker();
    stats->knockedOut = true;
    // 0.125 and 0.375 are exact in binary, so they are true ties at two decimals: 12.5 goes to the
    // even 12 and 37.5 to the even 38. Rounding halves up would give 0.13 for the first.
    for (auto [value, expected] : {std::pair{0.125f, 0.12f}, std::pair{0.375f, 0.38f}, std::pair{41.5f, 41.5f}}) {
        tracker->raceCompletion = value;
        Step(1);
        EXPECT_FLOAT_EQ(tracker->raceCompletion, expected) << value;
        Step(3);
        EXPECT_FLOAT_EQ(tracker->raceCompletion, expected) << "kept while out";
    }
    // knockedOut is still set here, so this also shows that finishing takes precedence over being
    // out.
    stats->finishedRace = true;
    Step(1);
    EXPECT_FLOAT_EQ(tracker->raceCompletion, 100) << "a finished racer is pinned to 100";
}

TEST_F(ProgressTrackerTest, WithoutARaceControllerTheTrackerIsIdle) {
    MakeStadium();
    MakePlayer(20, false);
    // The player stands 100 units along the route, so a tracker that was working would show
    // progress above 0.
    RoutePoint point = circuit->GetRoutePoint(100);
    player->transform()->SetPosition(point.position);
    RunSeconds(2);
    EXPECT_FLOAT_EQ(Tracker()->progressDistance, 0);
    EXPECT_FLOAT_EQ(Tracker()->raceCompletion, 0);
}

}  // namespace
