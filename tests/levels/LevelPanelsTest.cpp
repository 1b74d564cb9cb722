/*
 * Checks what the level's panels and countdown do to the profile, the session and the time scale.
 * Tests build a level, call a UIManager method or let the timer run, and compare panel flags,
 * coins and texts afterwards. A verdict pays into the profile and on into the saved store; one
 * given through Fail waits in a short routine first. The time scale and the store are global, so
 * they have to be reset between cases that share a test.
 */
#include <gtest/gtest.h>

#include <string>

#include "levels/LevelFixture.h"
#include "platform/core/Time.h"
#include "platform/scene/SceneManager.h"
#include "platform/storage/PlayerPrefs.h"

namespace {

class LevelPanelsTest : public LevelFixture {
protected:
    // The coins of the profile as saved in the store.
    static std::string SavedCoins() {
        // Cuts the number out of the saved text. The key with its quotes and colon is 8 characters
        // long, so in {"Coins":1100, the key is at 1 and the comma at 13, and 13 - 1 - 8 = 4
        // characters are taken from 9. This relies on another field following Coins.
        const std::string saved = PlayerPrefs::GetString("GameData");
        const size_t at = saved.find("\"Coins\":");
        if (at == std::string::npos) return "";
        const size_t end = saved.find(',', at);
        return saved.substr(at + 8, end - at - 8);
    }
};

TEST_F(LevelPanelsTest, EndPanelsPayByLevelAndOutcomeIntoTheSavedProfile) {
    // A win pays 1000 and a failure 500, times the level index + 1: level 3 gives 4 * 1000 = 4000
    // or 4 * 500 = 2000.
    struct Case {
        int level;
        bool won;
        int paid;
    } cases[] = {{0, true, 1000}, {0, false, 500}, {3, true, 4000}, {3, false, 2000}, {9, true, 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.won ? " won" : " failed"));
        World::Get().Clear();
        Build({.level = c.level});
        if (c.won)
            ui->WinnigPanalActivate();
        else
            ui->LevelFailedActivate();
        EXPECT_EQ(profile->Coins, 100 + c.paid);
        EXPECT_EQ(SavedCoins(), std::to_string(100 + c.paid));
        EXPECT_EQ(ui->Total, c.paid);
        EXPECT_EQ((c.won ? ui->ERW : ui->ERL)->text, std::to_string(c.paid));
        EXPECT_EQ((c.won ? ui->TotalW : ui->TotalL)->text, std::to_string(c.paid));
        EXPECT_EQ((c.won ? ui->ERL : ui->ERW)->text, "") << "the other panel's texts are left alone";
        EXPECT_EQ(complete->activeSelf(), c.won);
        EXPECT_EQ(failed->activeSelf(), !c.won);
        EXPECT_TRUE(results->activeSelf());
        EXPECT_FALSE(player->activeSelf()) << "the player's car leaves the road";
    }
}

TEST_F(LevelPanelsTest, CompletingALastLevelHidesNext) {
    // Without the flag, Next goes at index 4 in mode 0 and at index 9 in mode 2, while at index 3
    // in mode 0 it stays. With the flag, modes 1 and 2 hide it at lower levels too.
    struct Case {
        int mode;
        int level;
        bool rewarded;
        bool nextShown;
    } cases[] = {
        {0, 3, false, true},  {0, 4, false, false}, {1, 8, false, true},
        {2, 9, false, false}, {0, 2, true, true},  // the rewarded flag only counts in modes 1 and 2
        {1, 2, true, false},  {2, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
        World::Get().Clear();
        Build({.mode = c.mode, .level = c.level});
        session->levelRewarded = c.rewarded;
        ui->WinnigPanalActivate();
        EXPECT_EQ(next->activeSelf(), c.nextShown);
        EXPECT_EQ(session->levelRewarded, c.rewarded && c.nextShown) << "the flag is cleared when it hides Next";
    }
}

TEST_F(LevelPanelsTest, TimerTextsRoundSecondsAndShowMinutes) {
    // Minutes are cut off and seconds rounded on their own, so 59.6 s is 0 minutes and 60 seconds,
    // not 01:00. 599.4 s is 9 minutes and 59.4 s, rounded to 59; a slightly negative rest shows as
    // zero.
    struct Case {
        float seconds;
        const char* shown;
    } cases[] = {{59.6f, "00:60"}, {61, "01:01"}, {0, "00:00"}, {599.4f, "09:59"}, {999, "16:39"}, {-0.01f, "00:00"}};
    for (const Case& c : cases) EXPECT_EQ(TimeHandler::Format(c.seconds), c.shown) << c.seconds;
}

TEST_F(LevelPanelsTest, TimerCountsTheLevelsLimitDownAndTheElapsedTimeUp) {
    Build({.mode = 2, .level = 1, .timeLimit = 75});
    EXPECT_FLOAT_EQ(timer->timeLeft, 75 - 1.0f / 60) << "the limit is the layout's of the session's mode and level";
    RunSeconds(2);
    // About 72.98 s are left: one minute and 12.98 s, which rounds to 13.
    EXPECT_EQ(timer->Showtime->text, "01:13");
    EXPECT_EQ(timer->time, "00:02");
    EXPECT_EQ(ui->PlayerPosition->text, "1/ 5");

    ui->Pause();
    EXPECT_FLOAT_EQ(Time::timeScale, 0);
    EXPECT_TRUE(pause->activeSelf());
    const float left = timer->timeLeft;
    RunSeconds(3);
    EXPECT_FLOAT_EQ(timer->timeLeft, left) << "nothing moves while paused";
    ui->Resume();
    EXPECT_FLOAT_EQ(Time::timeScale, 1);
    EXPECT_FALSE(pause->activeSelf());
}

TEST_F(LevelPanelsTest, RunningOutOfTimeStopsOnTheTimeUpPanelOrFailsAtOnce) {
    for (bool continueCheck : {false, true}) {
        SCOPED_TRACE(continueCheck ? "with ContinueCheck" : "without ContinueCheck");
        World::Get().Clear();
        // The scale is a static outside the world; left at 0 it would keep the next countdown from
        // running.
        Time::timeScale = 1;
        Build({.timeLimit = 1});
        session->ContinueCheck = continueCheck;
        RunSeconds(1.1f);
        EXPECT_EQ(timesUp->activeSelf(), !continueCheck);
        EXPECT_EQ(failed->activeSelf(), continueCheck);
        EXPECT_EQ(profile->Coins, continueCheck ? 600 : 100) << "the time-up panel pays nothing yet";
        if (continueCheck) {
            EXPECT_FLOAT_EQ(Time::timeScale, 1) << "time keeps running";
            RunSeconds(1);
            // The limit ran out after about 1 s, so some 1.1 s of the new 999 s have gone: 997.9 s
            // is 16 minutes and 38 rounded seconds.
            EXPECT_EQ(timer->Showtime->text, "16:38") << "the timer restarts from 999 s";
            continue;
        }
        EXPECT_FLOAT_EQ(Time::timeScale, 0);
        const std::string frozen = timer->Showtime->text;
        EXPECT_EQ(frozen, "00:00");
        RunSeconds(1);
        EXPECT_EQ(timer->Showtime->text, frozen);
        ui->CancelTimeUp();
        EXPECT_FLOAT_EQ(Time::timeScale, 1);
        EXPECT_FALSE(timesUp->activeSelf());
        EXPECT_TRUE(failed->activeSelf());
        EXPECT_EQ(profile->Coins, 600);
    }
}

TEST_F(LevelPanelsTest, FailureVerdictsWithinTheRoutinePayOnce) {
    Build({.level = 1});
    ui->Fail();
    RunSeconds(0.05f);
    // The first routine is still waiting, so this call must not add a second payment. By the time
    // the coins are read 0.15 s have passed, enough for the first routine to finish.
    ui->Fail();
    EXPECT_FALSE(failed->activeSelf()) << "the failed panel waits 0.1 s";
    RunSeconds(0.1f);
    EXPECT_TRUE(failed->activeSelf());
    EXPECT_EQ(profile->Coins, 100 + 1000);
    EXPECT_FALSE(ui->InCoRoutineFail);

    // Hidden by hand, so that seeing it again proves a second opening.
    failed->SetActive(false);
    ui->Fail();
    RunSeconds(0.15f);
    EXPECT_TRUE(failed->activeSelf()) << "a verdict after the routine has ended fails again";
    EXPECT_EQ(profile->Coins, 100 + 2000);
}

TEST_F(LevelPanelsTest, NextGoesStraightIntoTheFollowingLevel) {
    Build({.level = 2});
    ui->Pause();
    ui->Next();
    EXPECT_FLOAT_EQ(Time::timeScale, 1);
    Step();
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "GamePlay");
    ASSERT_NE(GameManager::Instance.get(), nullptr);
    EXPECT_EQ(GameManager::Instance->LevelSelected, 3) << "the session survives the load";
}

TEST_F(LevelPanelsTest, LeavingALevelRestoresTimeAndLoadsTheRightScene) {
    Build({.level = 2});
    ui->Pause();
    ui->Next();
    EXPECT_FLOAT_EQ(Time::timeScale, 1);
    EXPECT_EQ(session->LevelSelected, 3);
    // No frame is stepped between these calls, so the load stays pending and the built level is
    // still there for them. Replay must keep the level number that Next raised.
    ui->Replay();
    EXPECT_EQ(session->LevelSelected, 3);
    ui->Home();
    EXPECT_TRUE(SceneManager::HasPendingLoad());

    ui->WatchVideo();
    ui->Continue();
    ui->WatchVideoCoin2x();
    EXPECT_EQ(session->Fail, 2);
    EXPECT_TRUE(session->WatchF);
    EXPECT_TRUE(session->Continue);
    EXPECT_TRUE(session->WatchVideoCoin);
}

}  // namespace
