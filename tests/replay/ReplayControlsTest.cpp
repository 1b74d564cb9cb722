/*
 * Checks replay playback, its speed buttons and its pause on a small recording built by hand, with
 * no race behind it. The fixture fills one racer's frames, closes the recording and forces the
 * playing state. The tests then set a frame and speed and call the playback step directly, or step
 * the whole engine when the clock matters. Results are read from the manager's counters, the
 * racer's position, the global time scale and the fades collected by the test HUD.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "presentation/hud/RaceUI.h"
#include "replay/ReplayManager.h"
#include "support/EngineTest.h"

// Counts the screen fades the replay asks for.
class FadeCountingUI : public RaceUI {
    PITLANE_OBJECT(FadeCountingUI, RaceUI)
public:
    std::vector<float> fades;
    void Start() override {}
    void Update() override {}
    Routine ScreenFadeOut(float speed) override {
        fades.push_back(speed);
        // Makes the body a coroutine that ends without waiting, so a fade leaves nothing behind
        // but its speed in the list.
        co_return;
    }
};

PITLANE_DEFINE_TYPE(FadeCountingUI)
void FadeCountingUI::Reflect(TypeBuilder<FadeCountingUI>&) {}

namespace {

// A replay of 100 frames of one racer without a body, whose frame k stands at x = k: where the racer
// stands tells which frame was shown.
class ReplayControlsTest : public EngineTest {
protected:
    static constexpr int kFrames = 100;

    void SetUp() override {
        EngineTest::SetUp();
        RegisterType<FadeCountingUI>();
        ui = GameObject::Create("HUD")->AddComponent<FadeCountingUI>();
        replay = GameObject::Create("Race")->AddComponent<ReplayManager>();
        racer = GameObject::Create("Racer")->transform();
        replay->racers.assign(1, {});
        replay->racers[0].racer = racer;
        for (int k = 0; k < kFrames; ++k) {
            VehicleState frame;
            frame.Position = Vector3(static_cast<float>(k), 0, 0);
            replay->racers[0].vehicleState.push_back(frame);
        }
        replay->StopRecording();
        // Set by hand once the recording is closed, so playback can run without going through
        // ViewReplay.
        replay->replayState = ReplayState::Playing;
    }

    // One physics step of playback.
    void PlayStep() { replay->Playback(); }

    FadeCountingUI* ui = nullptr;
    ReplayManager* replay = nullptr;
    Transform* racer = nullptr;
};

TEST_F(ReplayControlsTest, SpeedsAndRewindStayInsideTheRecordingAndLoopAtTheEnd) {
    struct Case {
        const char* what;
        int startFrame;
        int speed;
        int steps;
        int frame;      // shown after the steps
        int speedThen;  // playback speed after the steps
        size_t fades;   // loops made
    };
    // A row ends at startFrame + speed * steps unless it meets an end: 10 + 4 * 5 = 30. Rewinding
    // 6, 5, 4, 3, 2 resets the speed to 1 on reaching frame 2, and 1 - 2 = -1 is held at 0 with
    // the same reset. Forward, 98 + 1 reaches the last frame and 96 + 4 = 100 passes it; both
    // restart at 0 with one fade and keep their speed.
    const Case cases[] = {
        {"normal speed", 10, 1, 5, 15, 1, 0},
        {"double speed", 10, 2, 5, 20, 2, 0},
        {"quadruple speed", 10, 4, 5, 30, 4, 0},
        {"rewind", 50, -1, 10, 40, -1, 0},
        {"fast rewind", 50, -2, 10, 30, -2, 0},
        {"rewind reaching frame 2 returns to speed 1", 6, -1, 4, 2, 1, 0},
        {"fast rewind past the start stops at frame 0", 1, -2, 1, 0, 1, 0},
        {"the next-to-last frame loops to the start", 98, 1, 1, 0, 1, 1},
        {"speed 4 over the end loops, never past it", 96, 4, 1, 0, 4, 1},
        {"paused", 40, 0, 5, 40, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one replay, so the fades, frame and speed left by the row before must be
        // replaced.
        ui->fades.clear();
        replay->CurrentFrame = c.startFrame;
        replay->PlaybackSpeed = c.speed;
        for (int s = 0; s < c.steps; ++s) PlayStep();
        EXPECT_EQ(replay->CurrentFrame, c.frame);
        EXPECT_EQ(replay->PlaybackSpeed, c.speedThen);
        EXPECT_FLOAT_EQ(racer->position().x, static_cast<float>(c.frame)) << "the frame shown";
        EXPECT_EQ(ui->fades.size(), c.fades);
        // Calling front() on an empty vector is undefined, so the fade's speed is read for looping
        // rows alone.
        if (c.fades) {
            EXPECT_FLOAT_EQ(ui->fades.front(), 0.3f);
        }
        // The divisor is the number of frames, not the last index: frame 15 gives 0.15.
        EXPECT_FLOAT_EQ(replay->ReplayPercent, static_cast<float>(c.frame) / kFrames);
    }
}

TEST_F(ReplayControlsTest, SpeedButtonsToggleAndPauseStopsTheClock) {
    replay->AdjustPlaybackSpeed(2);
    EXPECT_EQ(replay->PlaybackSpeed, 2);
    replay->AdjustPlaybackSpeed(2);
    EXPECT_EQ(replay->PlaybackSpeed, 1) << "the same button again returns to normal speed";
    replay->AdjustPlaybackSpeed(-1);
    EXPECT_EQ(replay->PlaybackSpeed, -1);

    replay->PauseReplay();
    EXPECT_EQ(replay->PlaybackSpeed, 0);
    EXPECT_EQ(Time::timeScale, 0);
    const int frame = replay->CurrentFrame = 30;
    // Goes through the engine instead of PlayStep(), because it is the stopped clock that has to
    // hold the frame at 30.
    Step(10, 0.02f);
    EXPECT_EQ(replay->CurrentFrame, frame) << "no physics steps while paused";
    // Resuming gives normal speed, not the rewind (-1) that was running before the pause.
    replay->PauseReplay();
    EXPECT_EQ(replay->PlaybackSpeed, 1);
    EXPECT_EQ(Time::timeScale, 1);

    // A speed button while paused also restarts the clock.
    replay->PauseReplay();
    replay->AdjustPlaybackSpeed(4);
    EXPECT_EQ(replay->PlaybackSpeed, 4);
    EXPECT_EQ(Time::timeScale, 1);
}

TEST_F(ReplayControlsTest, NothingRecordedMeansNoReplay) {
    replay->replayState = ReplayState::NONE;
    // Swaps the fixture's 100 frames for a record with none; the state was reset above because
    // SetUp left it at Playing.
    replay->racers.assign(1, {});
    replay->racers[0].racer = racer;
    replay->StopRecording();
    EXPECT_EQ(replay->TotalFrames, 0);
    replay->ViewReplay();
    EXPECT_EQ(replay->replayState, ReplayState::NONE);
}

}  // namespace
