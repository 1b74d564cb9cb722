/*
 * Builds a race HUD, writes race and racer fields by hand, and reads back the texts, colours,
 * panel switches and time scale that follow. MakeHud comes before the racers, the race type and
 * the state, because the checks go through the ui and race objects of the shared fixture. After
 * that a test either calls a HUD method directly or lets frames pass with Step and RunSeconds,
 * which is what drives the routines for messages and fades. Where ad requests are counted, the
 * recorder is created before the HUD. Two parameterised fixtures run one body over a table of race
 * types or race states.
 */
#include <gtest/gtest.h>

#include "HudFixture.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/storage/PlayerPrefs.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"

namespace {

// One row of the layout table. An empty string is an expectation too: that text has to be blank,
// not just ignored.
struct HudTexts {
    RaceType type;
    const char* rank;
    const char* lap;
    const char* current;
    const char* total;
    const char* previous;
};

class RaceTypeHud : public HudTest, public ::testing::WithParamInterface<HudTexts> {};

// Player second of four on lap 1 of 3, five checkpoints a lap, 42.5 s left on the elimination clock.
TEST_P(RaceTypeHud, WritesTheTextsOfItsLayout) {
    // The same race is shown under a different type in each run, so differences between rows come
    // from the layout alone.
    const HudTexts& expected = GetParam();
    MakeHud();
    MakeRacer("Ada");
    Statistics* player = MakeRacer("You", true);
    MakeRacer("Bo");
    MakeRacer("Cy");
    // Empty references are enough because the layout uses the number of checkpoints: 5 a lap times
    // 3 laps gives the 15 in "CP 0/15".
    for (int k = 0; k < 5; ++k) player->checkpoints.push_back(Ref<Transform>());
    // Lap and race times are strings on the racer, so the HUD has only to add its label:
    // "00:12:34" becomes "CURRENT :00:12:34" on a circuit.
    player->currentLapTime = "00:12:34";
    player->totalRaceTime = "00:15:00";
    SetType(expected.type);
    race->totalLaps = 3;
    // A raw number of seconds, unlike the times above, so the HUD has to format it: 42.5 becomes
    // "00:42:50", which is minutes, seconds and hundredths.
    race->eliminationCounter = 42.5f;
    Step(1);  // finds the player
    ui->RaceTypeHUD();

    const RacingUI& r = ui->racingUI;
    EXPECT_EQ(r.rank->text, expected.rank);
    EXPECT_EQ(r.lap->text, expected.lap);
    EXPECT_EQ(r.currentLapTime->text, expected.current);
    EXPECT_EQ(r.totalTime->text, expected.total);
    EXPECT_EQ(r.previousLapTime->text, expected.previous);
    // Checked outside the table because the placeholder is the same for all seven types, even for
    // Checkpoints, where the previous lap is blank.
    EXPECT_EQ(r.bestLapTime->text, "Best --:--:--");
}

// Spacing and punctuation differ between layouts on purpose and are compared exactly: "POS :2/4",
// "Pos 2/4" and "POS2/4" are three different expectations. The last argument names each run after
// its race type, so those names have to be distinct and valid as test names.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RaceTypeHud,
    ::testing::Values(
        HudTexts{RaceType::Circuit, "POS :2/4", "LAP :1/3", "CURRENT :00:12:34", "00:15:00", "Last --:--:--"},
        HudTexts{RaceType::LapKnockout, "POS :2/4", "LAP :1/3", "CURRENT :00:12:34", "00:15:00", "Last --:--:--"},
        HudTexts{RaceType::SpeedTrap, "POS :2/4", "LAP :1/3", "CURRENT :00:12:34", "00:15:00", "Last --:--:--"},
        HudTexts{RaceType::TimeTrial, "Pos 2/4", "LAP  1/3", "CURRENT  00:12:34", "Total 00:15:00", "Last --:--:--"},
        HudTexts{RaceType::Checkpoints, "POS2/4", "CP 0/15", "Time : 00:12:34", "", ""},
        HudTexts{RaceType::Elimination, "POS2/4", "LAP1/3", "TIME LEFT00:42:50", "Total 00:15:00", "Last --:--:--"},
        HudTexts{RaceType::Drift, "", "Lap 1/3", "Time 00:12:34", "Total 00:15:00", "Last --:--:--"}),
    [](const auto& info) { return std::string(RaceTypeName(info.param.type)); });

// The previous lap comes from the racer's statistics, the best lap from stored preferences under a
// key that belongs to the track.
TEST_F(HudTest, LapTimesComeFromTheStatisticsAndTheStoredBestLapOfThisTrack) {
    MakeHud();
    Statistics* player = MakeRacer("You", true);
    player->prevLapTime = "00:59:00";
    // The suffix is asked of RaceManager instead of being spelled out, so the test writes to the
    // key that the race code itself would build for this track.
    PlayerPrefs::SetString("BestTime" + RaceManager::BestTimeKeySuffix(), "00:58:12");
    // A decoy with a faster time. If the HUD looked at another track's key or took the smallest
    // stored time, it would show 00:01:00 instead of 00:58:12.
    PlayerPrefs::SetString("BestTimeSomeOtherTrack", "00:01:00");
    Step(2);
    EXPECT_EQ(ui->racingUI.previousLapTime->text, "Last 00:59:00");
    EXPECT_EQ(ui->racingUI.bestLapTime->text, "Best 00:58:12");
}

TEST_F(HudTest, WithoutARaceControllerOrAPlayerTheHudStaysAsItIs) {
    MakeHud();
    // A marker text: if it survives the frames, nothing was written to the line, which an empty
    // starting text could not show as clearly.
    ui->racingUI.rank->text = "untouched";
    Step(3);  // no player yet: searched for every frame, nothing written
    EXPECT_EQ(ui->racingUI.rank->text, "untouched");
    EXPECT_FALSE(ui->player);
    MakeRacer("You", true);
    // The controller is destroyed at once, before the next frame, so the HUD finds a player but no
    // race. The fixture's race pointer must not be used after this.
    Object::DestroyImmediate(race->gameObject());
    Step(3);
    EXPECT_TRUE(ui->player) << "found once it exists";
    EXPECT_EQ(ui->racingUI.rank->text, "untouched") << "no race controller: no HUD";
}

// --- panels -----------------------------------------------------------------------------

struct PanelCase {
    // One race state and the panels expected to be active in it. In each row of the table exactly
    // one flag is set, so a panel left on from another state fails the run.
    RaceState state;
    bool grid, racing, pause, fail, complete, replay;
};

class PanelSwitching : public HudTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelSwitching, ShowsThePanelsOfTheState) {
    const PanelCase& c = GetParam();
    MakeHud();
    // The state is set first and the panels are switched by an explicit call, so the result does
    // not wait for a frame.
    SetState(c.state);
    ui->UpdateUIPanels();
    EXPECT_EQ(ui->startingGridPanel->activeSelf(), c.grid);
    EXPECT_EQ(ui->racePanel->activeSelf(), c.racing);
    EXPECT_EQ(ui->pausePanel->activeSelf(), c.pause);
    EXPECT_EQ(ui->failRacePanel->activeSelf(), c.fail);
    EXPECT_EQ(ui->raceCompletePanel->activeSelf(), c.complete);
    EXPECT_EQ(ui->replayPanel->activeSelf(), c.replay);
}

// The digits are the flags in declaration order: grid, racing, pause, fail, complete, replay. Runs
// are named by the number of the state, so two rows for one state would give clashing names.
INSTANTIATE_TEST_SUITE_P(States, PanelSwitching,
                         ::testing::Values(PanelCase{RaceState::StartingGrid, 1, 0, 0, 0, 0, 0},
                                           PanelCase{RaceState::Racing, 0, 1, 0, 0, 0, 0},
                                           PanelCase{RaceState::Paused, 0, 0, 1, 0, 0, 0},
                                           PanelCase{RaceState::Complete, 0, 0, 0, 0, 1, 0},
                                           PanelCase{RaceState::KnockedOut, 0, 0, 0, 1, 0, 0},
                                           PanelCase{RaceState::Replay, 0, 0, 0, 0, 0, 1}),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param.state)); });

TEST_F(HudTest, TheFailAndCompleteInterstitialsAreAskedForOncePerRace) {
    // The recorder stands in the scene as the ad controller and keeps the requests, so they can be
    // counted by placement.
    auto* ads = GameObject::Create("Ads")->AddComponent<RecordingAds>();
    MakeHud();
    MakeRacer("You", true);
    SetState(RaceState::KnockedOut);
    ui->UpdateUIPanels();
    // Hiding the panel by hand makes the second call visible: if the knock-out branch ran in full
    // again, it would switch the panel back on as well as ask for a second ad.
    ui->failRacePanel->SetActive(false);
    ui->UpdateUIPanels();  // a second knock-out switch
    EXPECT_EQ(ads->Count("LevelFail"), 1);
    EXPECT_FALSE(ui->failRacePanel->activeSelf()) << "left as it was the second time";

    SetState(RaceState::Complete);
    ui->UpdateUIPanels();
    // Thirty frames in the Complete state would give up to thirty more requests if the complete
    // flag did not hold them back.
    Step(30);  // the results are redrawn every frame
    EXPECT_EQ(ads->Count("LevelComplete"), 1);
    EXPECT_TRUE(ui->complete);
}

// The fail and complete flags are set and the fail panel is shown even when there is no controller
// to take the request, so the rest of the switch does not depend on ads.
TEST_F(HudTest, WithoutAnAdControllerTheRequestsAreSkipped) {
    MakeHud();
    MakeRacer("You", true);
    SetState(RaceState::KnockedOut);
    ui->UpdateUIPanels();
    SetState(RaceState::Complete);
    Step(2);
    EXPECT_TRUE(ui->fail);
    EXPECT_TRUE(ui->complete);
    EXPECT_TRUE(ui->failRacePanel->activeSelf());
}

// --- messages ---------------------------------------------------------------------------

TEST_F(HudTest, MessagesArrivingWhileOneShowsWaitAndComeNewestFirstInWhiteForTwoSeconds) {
    MakeHud();
    Text* line = ui->racingUI.raceInfo;
    const Color red(1, 0, 0, 1);
    // The first message finds the line free and is shown at once with its own colour and time. The
    // three after it are queued as bare strings, so their red and their 5 seconds are lost.
    ui->ShowRaceInfo("first", 3, red);
    ui->ShowRaceInfo("second", 5, red);
    ui->ShowRaceInfo("third", 5, red);
    ui->ShowRaceInfo("fourth", 5, red);
    EXPECT_EQ(line->text, "first");
    EXPECT_EQ(line->color, red);
    EXPECT_EQ(ui->raceInfos, (std::vector<std::string>{"second", "third", "fourth"}));

    // Each message: its time, then half a second fading at two alpha a second.
    struct Seen {
        std::string text;
        float from = -1, to = -1;
        Color colour;
    };
    // One entry per message, in the order in which they appeared, built by watching the line frame
    // by frame.
    std::vector<Seen> seen;
    const double start = Time::time;
    // The messages need 3.5 + 3 x 2.5 = 11 seconds, so twelve seconds of frames at sixty a second
    // see the queue run dry.
    for (int frame = 0; frame < 60 * 12; ++frame) {
        if (!line->text.empty()) {
            // A change of text starts a new entry, which is why the four messages must differ.
            // Later frames with the same text only push its end time forward.
            if (seen.empty() || seen.back().text != line->text)
                seen.push_back({line->text, static_cast<float>(Time::time - start), 0, line->color});
            seen.back().to = Time::time - start;
        }
        Step(1);
    }
    ASSERT_EQ(seen.size(), 4u);
    // The queue is emptied from its back: "fourth" was added last and is shown next, and "second"
    // has to wait until the end.
    const char* order[] = {"first", "fourth", "third", "second"};
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(seen[k].text, order[k]);
    // 3 seconds as asked for plus 0.5 of fading. The queued ones below get 2 + 0.5 instead. The
    // tolerance of 0.1 allows for the few frames in which the line is empty or changing.
    EXPECT_NEAR(seen[0].to - seen[0].from, 3.5f, 0.1f);
    for (size_t k = 1; k < 4; ++k) {
        EXPECT_NEAR(seen[k].to - seen[k].from, 2.5f, 0.1f) << seen[k].text;
        EXPECT_EQ(seen[k].colour, Color::white) << seen[k].text;
    }
    EXPECT_TRUE(ui->raceInfos.empty());
}

// With the line unset there is nothing to show the message on, and nothing may be left in the
// queue to turn up later either.
TEST_F(HudTest, AMessageForAnUnassignedLineIsDroppedNotQueued) {
    MakeHud();
    ui->racingUI.raceInfo = nullptr;
    ui->ShowRaceInfo("lost", 2, Color::white);
    EXPECT_TRUE(ui->raceInfos.empty());
}

TEST_F(HudTest, TheDriftLineShowsItsColourForTwoSecondsAndTheOlderMessageClearsIt) {
    MakeHud();
    ui->driftUI.driftStatus = MakeText("DriftStatus");
    const Color green(0, 1, 0, 0.5f);
    // The routine runs up to its first wait inside StartRoutine, so text and colour can be checked
    // before a frame has passed.
    ui->StartRoutine(ui->ShowDriftRaceInfo("+ 1,200", green));
    EXPECT_EQ(ui->driftUI.driftStatus->text, "+ 1,200");
    EXPECT_EQ(ui->driftUI.driftStatus->color, green) << "alpha included";
    RunSeconds(1);
    ui->StartRoutine(ui->ShowDriftRaceInfo("Drift Failed!", Color(1, 0, 0, 1)));
    // The clock is now at 2.1 seconds. The first routine ends at 2 and clears the line, although
    // the second message is only 1.1 seconds old and its own routine would end at 3. The routines
    // share the line without knowing of each other.
    RunSeconds(1.1f);
    EXPECT_EQ(ui->driftUI.driftStatus->text, "") << "the first routine's two seconds are up";
}

// --- fades ------------------------------------------------------------------------------

TEST_F(HudTest, AFadeOutRunsFromBlackOnlyOnATransparentImage) {
    MakeHud();
    ui->screenFade = MakeText("Fade")->gameObject()->AddComponent<Image>();
    Image* fade = ui->screenFade;
    // Partly opaque, as if another fade were under way. The routine must not jump to black from
    // here, so the alpha stays at 0.4 after ten frames.
    fade->color = Color(0, 0, 0, 0.4f);
    ui->StartRoutine(ui->ScreenFadeOut(0.5f));
    Step(10);
    EXPECT_FLOAT_EQ(fade->color.a, 0.4f) << "a fade already showing is left alone";

    fade->color = Color(0, 0, 0, 0);
    ui->StartRoutine(ui->ScreenFadeOut(0.5f));
    // Full black is set at the start of the routine, without waiting for a frame.
    EXPECT_FLOAT_EQ(fade->color.a, 1);
    // At a speed of 0.5 a second the alpha is 1 - 0.5 x 1 = 0.5 here. After 2.1 seconds it would
    // be -0.05 and has to stop at exactly 0.
    RunSeconds(1);
    EXPECT_NEAR(fade->color.a, 0.5f, 0.02f);
    RunSeconds(1.1f);
    EXPECT_FLOAT_EQ(fade->color.a, 0);
}

TEST_F(HudTest, ExitWhilePausedAsksForTheAdThenResumesThenFadesToTheMenu) {
    auto* ads = GameObject::Create("Ads")->AddComponent<RecordingAds>();
    MakeHud();
    ui->screenFade = MakeText("Fade")->gameObject()->AddComponent<Image>();
    // The image starts transparent, so the alpha measured below is the progress of the exit fade
    // alone.
    ui->screenFade->color = Color(0, 0, 0, 0);
    SetState(RaceState::Racing);
    ui->PauseResume();
    ASSERT_EQ(race->_raceState, RaceState::Paused);
    EXPECT_EQ(Time::timeScale, 0);

    ui->Exit();
    ASSERT_EQ(ads->requests.size(), 1u);
    EXPECT_EQ(ads->requests[0].placement, "GamePlayToMainMenu");
    // The recorder notes the race state at the moment of the request. Paused here and Racing just
    // below together prove the order: ad first, resume second.
    EXPECT_EQ(ads->requests[0].state, RaceState::Paused) << "asked for before the race resumes";
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_FALSE(AudioListener::pause);
    EXPECT_FALSE(SceneManager::HasPendingLoad()) << "the fade comes first";
    RunSeconds(0.5f);
    EXPECT_NEAR(ui->screenFade->color.a, 0.5f, 0.05f) << "at twice the fade speed";
    EXPECT_FALSE(SceneManager::HasPendingLoad());
    // 0.95 seconds in total at one alpha a second, which stops just short of black. The test ends
    // before the fade is complete.
    RunSeconds(0.45f);
    EXPECT_NEAR(ui->screenFade->color.a, 0.95f, 0.05f);
}

TEST_F(HudTest, RestartWithoutAFadeReloadsTheSceneAtOnceAndAsksForNoAd) {
    auto* ads = GameObject::Create("Ads")->AddComponent<RecordingAds>();
    MakeHud();
    // With the fade switched off no time has to pass: the race state and the time scale are
    // checked straight after Restart returns. Starting from a paused race shows that Restart
    // resumes it first.
    ui->fadeOnExit = false;
    SetState(RaceState::Racing);
    ui->PauseResume();
    ui->Restart();
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_TRUE(ads->requests.empty());
}

// --- pause ------------------------------------------------------------------------------

TEST_F(HudTest, TheScreenPauseStopsTimeAndSoundButLeavesTheRaceState) {
    auto* ads = GameObject::Create("Ads")->AddComponent<RecordingAds>();
    MakeHud();
    SetState(RaceState::Racing);
    // Brings the race panel up first, so that its disappearance at the pause and its return at the
    // resume are real changes.
    ui->UpdateUIPanels();
    // This pause works on the panels, the time scale, the sound and the ad directly and goes round
    // the race controller, so the race state still reads Racing while time stands still.
    ui->RpauseGame();
    EXPECT_FALSE(ui->racePanel->activeSelf());
    EXPECT_TRUE(ui->pausePanel->activeSelf());
    EXPECT_EQ(Time::timeScale, 0);
    EXPECT_TRUE(AudioListener::pause);
    EXPECT_EQ(ads->Count("Pause"), 1);
    EXPECT_EQ(race->_raceState, RaceState::Racing);

    ui->RresumeGame();
    EXPECT_TRUE(ui->racePanel->activeSelf());
    EXPECT_FALSE(ui->pausePanel->activeSelf());
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_FALSE(AudioListener::pause);
}

TEST_F(HudTest, TheRacePauseTogglesThroughTheRaceControllerAndItsPanels) {
    MakeHud();
    SetState(RaceState::Racing);
    // Unlike the screen pause, this one changes the race state, and the panels follow from that
    // without a separate UpdateUIPanels call. The same method called again takes the other branch
    // and resumes.
    ui->PauseResume();
    EXPECT_EQ(race->_raceState, RaceState::Paused);
    EXPECT_TRUE(ui->pausePanel->activeSelf());
    EXPECT_FALSE(ui->racePanel->activeSelf());
    ui->PauseResume();
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_TRUE(ui->racePanel->activeSelf());
}

// --- countdown and finish -----------------------------------------------------------------

TEST_F(HudTest, TheFinishHidesTheRacePanelButItsFinishedText) {
    MakeHud();
    SetState(RaceState::Racing);
    ui->UpdateUIPanels();
    // The race panel itself has to stay active, because an object under an inactive parent is not
    // shown and the finished text would vanish with it.
    ui->DisableRacePanelChildren();
    ui->SetFinishedText("RACE COMPLETED");
    EXPECT_TRUE(ui->racePanel->activeSelf());
    EXPECT_TRUE(ui->racingUI.finishedText->gameObject()->activeSelf());
    EXPECT_EQ(ui->racingUI.finishedText->text, "RACE COMPLETED");
    EXPECT_FALSE(ui->racingUI.rank->gameObject()->activeSelf());
    // Two parents up from the position text: the first is its row, the second is the column that
    // holds the rows.
    GameObject* column = ui->racingUI.inRaceStandings[0].position->transform()->parent()->parent()->gameObject();
    EXPECT_FALSE(column->activeSelf()) << "at any depth";
}

TEST_F(HudTest, StartUpClearsTheTablesAndNumbersTheHiddenStandingsRows) {
    MakeHud(3);
    for (const RacerInfoUI& row : ui->racingUI.inRaceStandings)
        EXPECT_FALSE(row.position->transform()->parent()->gameObject()->activeSelf());
    // Rows are numbered from one, so index 2 reads "3". The number is written although the row is
    // still hidden, ready for when it is shown.
    EXPECT_EQ(ui->racingUI.inRaceStandings[2].position->text, "3");
    EXPECT_EQ(ui->racingUI.countdown->text, "");
}

}  // namespace
