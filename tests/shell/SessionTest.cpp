#include <gtest/gtest.h>

#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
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
    EXPECT_EQ(GameManager::Instance->StoreData.get(), profile);
    profile->Coins = 1234;
    GameManager::Instance->ChangeScene("MainManu");
    Step(2);
    EXPECT_EQ(PersistentDataManager::instance->gameData.get(), profile);
    EXPECT_EQ(profile->Coins, 1234) << "changes last for the run";
}

}  // namespace
