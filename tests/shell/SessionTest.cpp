/*
 * Checks that one session and one profile last for the whole run. Scenes carry their own copies of
 * GameManager and PersistentDataManager; the first to wake stays and later copies remove
 * themselves. The last test covers race settings given on the command line, which the first
 * session reads once as it wakes.
 */
#include <gtest/gtest.h>

#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/system/Settings.h"
#include "shell/GameData.h"
#include "shell/GameManager.h"
#include "shell/PersistentDataManager.h"
#include "shell/ShellTest.h"

namespace {

using SessionTest = ShellTest;

TEST_F(SessionTest, TheFirstSessionLivesOnAndLaterCopiesRemoveThemselves) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("Boot"));
    Step(1);
    GameManager* session = GameManager::Instance;
    ASSERT_NE(session, nullptr);
    PersistentDataManager* persistence = PersistentDataManager::instance;
    ASSERT_NE(persistence, nullptr);
    // Boot's scene text says 2, so the 0 shows that the session resets this value itself.
    EXPECT_EQ(session->Controll, 0) << "the control choice lasts one run";
    session->Controll = 2;

    session->ChangeScene("MainManu");
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Boot") << "the load happens at the end of the frame";
    Step(2);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "MainManu");
    ASSERT_NE(GameObject::Find("Menu"), nullptr);
    EXPECT_EQ(GameManager::Instance.get(), session);
    EXPECT_EQ(PersistentDataManager::instance.get(), persistence);
    EXPECT_EQ(Object::FindObjectsOfType<GameManager>().size(), 1u);
    EXPECT_EQ(Object::FindObjectsOfType<PersistentDataManager>().size(), 1u);
    // The menu scene's copy carries track 0, type 0 and control 1, so these values would change if
    // it overwrote the session.
    EXPECT_EQ(session->track, 2);
    EXPECT_EQ(session->RType, 3);
    EXPECT_EQ(session->AICount, 4);
    EXPECT_EQ(session->Controll, 2) << "the copy's values never reach the session";
}

TEST_F(SessionTest, EveryComponentNamingTheProfileSharesOneObject) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("Boot"));
    Step(1);
    GameData* profile = PersistentDataManager::instance->gameData;
    ASSERT_NE(profile, nullptr);
    // Both components name the prefab shell/GameData and must get the same object, not a copy
    // each; otherwise coins spent through one would be missing from the other's save.
    EXPECT_EQ(GameManager::Instance->StoreData.get(), profile);
    profile->Coins = 1234;
    GameManager::Instance->ChangeScene("MainManu");
    Step(2);
    EXPECT_EQ(PersistentDataManager::instance->gameData.get(), profile);
    EXPECT_EQ(profile->Coins, 1234) << "changes last for the run";
}

TEST_F(SessionTest, RaceSettingsFromTheCommandLineReplaceTheScenesChoices) {
    // The Boot scene's session: track 2, Laps 2, AICount 4, Difficulty 2.
    struct Case {
        std::vector<std::string> set;
        int track, laps, aiCount, difficulty;
        bool warns;
    };
    // Laps and opponents are stored one lower than given: 1 lap becomes 0 and 7 opponents become
    // 6, so 0 opponents is refused. A null counts as not set. A refused value does not stop its
    // neighbours, as raceTrack=1 beside 2.5 opponents shows.
    const Case cases[] = {
        {{}, 2, 2, 4, 2, false},
        {{"raceTrack=null", "raceOpponents=null"}, 2, 2, 4, 2, false},
        {{"raceTrack=4", "raceOpponents=7", "raceLaps=1", "raceDifficulty=easy"}, 4, 0, 6, 0, false},
        {{"raceDifficulty=1"}, 2, 2, 4, 1, false},
        {{"raceOpponents=0"}, 2, 2, 4, 2, true},
        {{"raceOpponents=2.5", "raceTrack=1"}, 1, 2, 4, 2, true},
        {{"raceLaps=many"}, 2, 2, 4, 2, true},
        {{"raceDifficulty=insane"}, 2, 2, 4, 2, true},
    };
    for (const Case& c : cases) {
        std::string label = ::testing::PrintToString(c.set);
        // Restarts the engine only, through the base class, because the project files written for
        // the first case are still in place.
        TearDown();
        EngineTest::SetUp();
        log.Clear();
        for (const std::string& assignment : c.set) ASSERT_TRUE(Settings::ApplyOverride(assignment));
        ASSERT_TRUE(SceneManager::LoadSceneNow("Boot"));
        GameManager* session = GameManager::Instance;
        ASSERT_NE(session, nullptr) << label;
        EXPECT_EQ(session->track, c.track) << label;
        EXPECT_EQ(session->Laps, c.laps) << label;
        EXPECT_EQ(session->AICount, c.aiCount) << label;
        EXPECT_EQ(session->Difficulty, c.difficulty) << label;
        EXPECT_EQ(log.Contains(LogLevel::Warning, "the scene's choice stays"), c.warns) << label;
    }

    // The run's session keeps them: a later scene's copy does not read them again.
    ASSERT_TRUE(Settings::ApplyOverride("raceTrack=3"));
    ASSERT_TRUE(SceneManager::LoadSceneNow("MainManu"));
    // The session comes from the loop's last case, whose refused difficulty left Boot's track 2 in
    // place.
    EXPECT_EQ(GameManager::Instance->track, 2) << "the settings were read when the session woke";
}

}  // namespace
