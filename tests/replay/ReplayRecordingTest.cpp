#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Transform.h"
#include "replay/ReplayManager.h"
#include "replay/ShippedReplay.h"
#include "vehicles/Motorbike_Controller.h"

namespace {

class ReplayRecordingTest : public ShippedReplayTest {};

// A frame is 17 floats; a long race is memory-bound on it.
static_assert(sizeof(VehicleState) == 17 * sizeof(float));

TEST_F(ReplayRecordingTest, EveryRacerGainsOneFramePerPhysicsStepFromTheStartToThePlayersFinish) {
    RaceManager* race = StartRace(0, 1, 7);
    ASSERT_NE(race, nullptr);
    ReplayManager* replay = ReplayManager::instance;
    ASSERT_NE(replay, nullptr) << "the shipped track records its races";
    Statistics* player = PlayerStats(race);
    ASSERT_NE(player, nullptr);
    player->AIMode();

    long long steps = 0;
    const float limit = 400;
    for (float t = 0; t < limit && replay->replayState != ReplayState::Recording; t += kFrame) Step(1, kFrame);
    ASSERT_EQ(replay->replayState, ReplayState::Recording);
    ASSERT_EQ(replay->racers.size(), 8u) << "one record per racer, the pool trimmed";

    bool sawBike = false;
    for (const ReplayManager::Racer& record : replay->racers) {
        ASSERT_TRUE(record.carController || record.motorbikeController) << record.racer->gameObject()->name;
        if (record.motorbikeController) sawBike = sawBike || record.motorbikeChassis;
    }

    const VehicleState* block = nullptr;
    for (float t = 0; t < limit && replay->replayState == ReplayState::Recording; t += kFrame) {
        Step(1, kFrame);
        ++steps;
        // Reserved ahead once the first lap is known: from then on no step may move the block.
        if (player->lap >= 2 && !block) block = replay->racers[0].vehicleState.data();
    }
    ASSERT_TRUE(player->finishedRace);
    EXPECT_EQ(replay->replayState, ReplayState::NONE);
    EXPECT_EQ(replay->TotalFrames, steps);
    for (const ReplayManager::Racer& record : replay->racers) {
        EXPECT_EQ(record.vehicleState.size(), static_cast<size_t>(steps)) << record.racer->gameObject()->name;
        if (record.motorbikeChassis) {
            EXPECT_EQ(record.motorbikeChassisState.size(), static_cast<size_t>(steps)) << "chassis frames in step";
        }
    }
    EXPECT_TRUE(sawBike) << "the field has a bike whose lean is recorded";
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(replay->racers[0].vehicleState.data(), block) << "the block grew after the first lap";

    // Recording stopped: further steps add nothing.
    Step(50, kFrame);
    EXPECT_EQ(replay->racers[0].vehicleState.size(), static_cast<size_t>(steps));
}

TEST_F(ReplayRecordingTest, PlaybackFollowsTheRecordingThroughPhysicsAtSpeedOneAndPlacesBodiesAtOtherSpeeds) {
    RaceManager* race = StartRace(3, 1, 3);
    ASSERT_NE(race, nullptr);
    ReplayManager* replay = ReplayManager::instance;
    ASSERT_NE(replay, nullptr);
    Statistics* player = PlayerStats(race);
    ASSERT_NE(player, nullptr);
    player->AIMode();
    ASSERT_TRUE(RunUntil(400, [&] { return player->finishedRace; }));
    ASSERT_GT(replay->TotalFrames, 1000);

    // Snapshot the recording: playback must not change it.
    std::vector<std::vector<VehicleState>> recorded;
    for (const ReplayManager::Racer& record : replay->racers) recorded.push_back(record.vehicleState);

    replay->ViewReplay();
    EXPECT_EQ(race->_raceState, RaceState::Replay);
    EXPECT_EQ(replay->replayState, ReplayState::Playing);

    // Normal speed: each step moves the body to frame k through the physics engine, which then steps it
    // on by the frame's velocity and inputs, so the pose after the step is the recorded pose of step k + 1,
    // up to the tyres' own state (spin, slip) that a frame does not hold. Each step starts again from the
    // recorded pose, so the difference never adds up.
    float worst = 0;
    for (int step = 0; step < 600; ++step) {
        Step(1, kFrame);
        const int k = replay->CurrentFrame;
        ASSERT_LT(k + 1, replay->TotalFrames);
        for (size_t r = 0; r < replay->racers.size(); ++r) {
            const ReplayManager::Racer& record = replay->racers[r];
            auto* body = record.racer->GetComponent<Rigidbody>();
            ASSERT_FALSE(body->isKinematic()) << "speed 1 runs through the physics engine";
            const float off = (record.racer->position() - recorded[r][k + 1].Position).magnitude();
            // The first steps jump from where the race ended to the grid, with the tyres still spinning
            // from the finish; from then on every step starts from the recorded pose.
            if (step >= 3) worst = std::max(worst, off);
        }
    }
    EXPECT_LT(worst, 0.05f) << "normal-speed playback drifted from the recorded poses";

    // Other speeds: kinematic, and placed exactly on the frame.
    for (int speed : {2, 4, -1, -2}) {
        replay->AdjustPlaybackSpeed(speed);
        const int before = replay->CurrentFrame;
        Step(5, kFrame);
        EXPECT_EQ(replay->CurrentFrame, before + 5 * speed) << "speed " << speed;
        for (size_t r = 0; r < replay->racers.size(); ++r) {
            const ReplayManager::Racer& record = replay->racers[r];
            EXPECT_TRUE(record.racer->GetComponent<Rigidbody>()->isKinematic()) << "speed " << speed;
            const VehicleState& frame = recorded[r][static_cast<size_t>(replay->CurrentFrame)];
            EXPECT_LT((record.racer->position() - frame.Position).magnitude(), 1e-4f) << "speed " << speed;
            EXPECT_GT(std::fabs(Quaternion::Dot(record.racer->rotation(), frame.Rotation)), 0.99999f)
                << "speed " << speed;
        }
        replay->AdjustPlaybackSpeed(1);
    }
    for (size_t r = 0; r < replay->racers.size(); ++r)
        ASSERT_EQ(replay->racers[r].vehicleState.size(), recorded[r].size()) << "playback records nothing";

    // Leaving returns to the results; playback keeps running behind them.
    replay->ExitReplay();
    EXPECT_EQ(race->_raceState, RaceState::Complete);
    EXPECT_EQ(replay->replayState, ReplayState::Playing);
    EXPECT_EQ(replay->PlaybackSpeed, 1);
}

}  // namespace
