/*
 * Plays a whole race on the shipped scene, then works the results and replay screens through their
 * buttons. The computer drives the player's car to the finish; the recording is saved and read
 * back, then watched, sped up, rewound, paused and left. Each click runs the button's own handler,
 * and the effect is checked in the replay manager, the race state, the clock and the HUD panels.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "presentation/hud/RaceUI.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayManager.h"
#include "replay/ShippedReplay.h"

namespace {

class ReplayScreenTest : public ShippedReplayTest {
protected:
    // Clicks the shipped HUD's button at `path` below its canvas.
    void Click(const std::string& path) {
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on to its
        // own checks.
        RaceUI* ui = RaceUI::instance;
        ASSERT_NE(ui, nullptr);
        Transform* found = ui->transform()->Find(path);
        ASSERT_NE(found, nullptr) << path;
        Button* button = found->GetComponent<Button>();
        ASSERT_NE(button, nullptr) << path;
        // Fires the handler directly, without pointer input, so whether a button can be seen is
        // checked separately in the test.
        button->onClick.Invoke();
    }
};

TEST_F(ReplayScreenTest, AfterTheRaceTheResultsOpenTheReplayAndItsButtonsDriveIt) {
    RaceManager* race = StartRace(3, 1, 1);
    ASSERT_NE(race, nullptr);
    Statistics* player = PlayerStats(race);
    ASSERT_NE(player, nullptr);
    player->AIMode();
    // Allows 400 seconds of game time, about 20000 steps of 0.02, and stops at the first step that
    // completes the race.
    ASSERT_TRUE(RunUntil(400, [&] { return race->_raceState == RaceState::Complete; }));
    ReplayManager* replay = ReplayManager::instance;
    ASSERT_GT(replay->TotalFrames, 0);
    RaceUI* ui = RaceUI::instance;
    ASSERT_TRUE(ui->watchReplayButton && ui->watchReplayButton->activeInHierarchy()) << "offered with the results";

    // Saving writes a file that reads back as this race on this track.
    ASSERT_TRUE(ui->saveReplayButton && ui->saveReplayButton->activeInHierarchy());
    Click("RaceCompletePanel/SaveReplay");
    // The game picks the file name, so the folder is listed; it must hold exactly one file for
    // saved[0] to be this race.
    std::vector<std::filesystem::path> saved;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir() + "/replays")) saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 1u);
    std::string error;
    std::optional<ReplayFile> file = ReplayFile::Read(saved[0].string(), error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->CheckTrack(RaceManager::BestTimeKeySuffix()), "");
    EXPECT_EQ(file->trackIndex, 3);
    ASSERT_EQ(file->racers.size(), replay->racers.size());
    EXPECT_EQ(file->racers[0].frames.size(), static_cast<size_t>(replay->TotalFrames));

    Click("RaceCompletePanel/WatchReplay");
    Step(1, kFrame);
    EXPECT_EQ(race->_raceState, RaceState::Replay);
    EXPECT_EQ(replay->replayState, ReplayState::Playing);
    ASSERT_TRUE(ui->replayPanel);
    EXPECT_TRUE(ui->replayPanel->activeInHierarchy());

    // At normal speed this moves playback about 100 frames on, which takes the bar clear of zero.
    Step(100, kFrame);
    EXPECT_GT(ui->progressBar->fillAmount(), 0.0f) << "the bar follows the playback";
    EXPECT_NEAR(ui->progressBar->fillAmount(), replay->ReplayPercent, 0.01f);

    Click("ReplayPanel/Speed4");
    EXPECT_EQ(replay->PlaybackSpeed, 4);
    // Goes straight from 4 to -2: a different speed button replaces the speed without passing
    // through 1.
    Click("ReplayPanel/Rewind2");
    EXPECT_EQ(replay->PlaybackSpeed, -2);
    Click("ReplayPanel/Pause");
    EXPECT_EQ(replay->PlaybackSpeed, 0);
    EXPECT_EQ(Time::timeScale, 0);
    // The clock has to run again before leaving, as the steps below depend on it.
    Click("ReplayPanel/Pause");
    EXPECT_EQ(Time::timeScale, 1);

    Click("ReplayPanel/Exit");
    Step(1, kFrame);
    EXPECT_EQ(race->_raceState, RaceState::Complete) << "back to the results, not to the menu";
    EXPECT_FALSE(ui->replayPanel->activeInHierarchy());
}

}  // namespace
