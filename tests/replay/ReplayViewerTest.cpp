#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/scene/GameObject.h"
#include "platform/system/Settings.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayManager.h"
#include "replay/ReplayViewer.h"
#include "replay/ShippedReplay.h"

namespace {

class ReplayViewerTest : public ShippedReplayTest {
protected:
    // Three seconds of a two-car race on track 3 of the shipped scene, as a file.
    ReplayFile RecordShortRace() {
        RaceManager* race = StartRace(3, 1, 1);
        EXPECT_NE(race, nullptr);
        if (!race) return {};
        EXPECT_TRUE(RunUntil(30, [&] { return race->raceStarted; }));
        RunUntil(3, [] { return false; });
        return ReplayFile::FromRecording(*ReplayManager::instance, 3, RaceManager::BestTimeKeySuffix());
    }
};

// `pitlane --replay FILE` on the shipped scene: the viewer opens the file's race, which plays at the speed
// the settings ask for, moving that many recorded frames per physics step.
TEST_F(ReplayViewerTest, TheReplayOpensAtTheSpeedTheSettingsAskFor) {
    const ReplayFile file = RecordShortRace();
    ASSERT_EQ(file.racers.size(), 2u);
    ASSERT_GT(file.racers[0].frames.size(), 100u);

    struct Case {
        std::optional<int> setting;
        int speed;
    };
    for (const Case& c : {Case{std::nullopt, 1}, Case{4, 4}, Case{2, 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.setting ? "replaySpeed=" + std::to_string(*c.setting) : std::string("unset"));
        if (c.setting) {
            ASSERT_TRUE(Settings::ApplyOverride("replaySpeed=" + std::to_string(*c.setting)));
        }
        ASSERT_NE(StartRace(3, 1, 1), nullptr);
        auto* viewer = GameObject::Create("Replay Viewer")->AddComponent<ReplayViewer>();
        viewer->file = file;
        ReplayManager* replay = ReplayManager::instance;
        ASSERT_TRUE(RunUntil(30, [&] { return replay->replayState == ReplayState::Playing; }));
        Step(5, kFrame);  // past the first frames, where playback keeps to normal speed
        EXPECT_EQ(replay->PlaybackSpeed, c.speed);
        EXPECT_EQ(replay->TotalFrames, static_cast<int>(file.racers[0].frames.size()));
        const int before = replay->CurrentFrame;
        Step(10, kFrame);
        EXPECT_EQ(replay->CurrentFrame - before, 10 * c.speed);
    }
}

}  // namespace
