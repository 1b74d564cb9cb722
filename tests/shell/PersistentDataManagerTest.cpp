#include <gtest/gtest.h>

#include "platform/json/JsonValue.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/storage/PlayerPrefs.h"
#include "shell/GameData.h"
#include "shell/PersistentDataManager.h"
#include "shell/ShellTest.h"

namespace {

class PersistentDataManagerTest : public ShellTest {
protected:
    GameData* Boot() {
        EXPECT_TRUE(SceneManager::LoadSceneNow("Boot"));
        Step(1);
        return PersistentDataManager::instance ? PersistentDataManager::instance->gameData.get() : nullptr;
    }
};

TEST_F(PersistentDataManagerTest, OnTheFirstRunTheProfileKeepsTheAssetsValuesUntilTheFirstSave) {
    GameData* profile = Boot();
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Game is played first time. No GameData found."));
    EXPECT_EQ(profile->Coins, 500);
    EXPECT_EQ(profile->CharacterSelected, 3);
    EXPECT_EQ(profile->CharacterCompleted, (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_FALSE(PlayerPrefs::HasKey("GameData")) << "nothing is written on load";

    PersistentDataManager::instance->SaveData();
    EXPECT_TRUE(PlayerPrefs::HasKey("GameData"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, PlayerPrefs::GetString("GameData"))) << "the saved text is logged";
}

TEST_F(PersistentDataManagerTest, OnlyTheSelectedCarTheUnlockedCarsAndTheCoinsAreRestored) {
    PlayerPrefs::SetString("GameData", R"({"LevelCompleted": 40, "CharacterSelected": 2,
        "CharacterCompleted": [true, true, false, true, false, false], "Coins": 1234, "TotalScores": 9,
        "FirstPriorityPause": "Unity", "MainBanner": false})");
    GameData* profile = Boot();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "GameData loaded from the settings store."));
    EXPECT_EQ(profile->CharacterSelected, 2);
    EXPECT_EQ(profile->Coins, 1234);
    EXPECT_EQ(profile->CharacterCompleted, (std::vector<bool>{true, true, false, true, false, false}));
    EXPECT_EQ(profile->LevelCompleted, 7);
    EXPECT_EQ(profile->TotalScores, 0);
    EXPECT_EQ(profile->FirstPriorityPause, "Admob") << "the ad configuration is this run's";
    EXPECT_TRUE(profile->MainBanner);

    PersistentDataManager::instance->SaveData();
    std::string saved = PlayerPrefs::GetString("GameData");
    EXPECT_NE(saved.find("\"FirstPriorityPause\":\"Admob\""), std::string::npos);
    EXPECT_NE(saved.find("\"Coins\":1234"), std::string::npos);
}

TEST_F(PersistentDataManagerTest, MembersLeftOutOfTheStoredTextRestoreAsZero) {
    PlayerPrefs::SetString("GameData", R"({"Coins": 0})");
    GameData* profile = Boot();
    EXPECT_EQ(profile->Coins, 0);
    EXPECT_EQ(profile->CharacterSelected, 0);
}

TEST_F(PersistentDataManagerTest, AShortUnlockListIsPaddedWithLockedCarsAndCarZeroIsFree) {
    struct Case {
        const char* stored;
        std::vector<bool> expected;
    };
    for (const Case& c : {Case{R"({"CharacterCompleted": [true, true]})", {true, true, false, false, false, false}},
                          Case{R"({"CharacterCompleted": []})", {true, false, false, false, false, false}},
                          Case{R"({"Coins": 3})", {true, false, false, false, false, false}},
                          Case{R"({"CharacterCompleted": [false, false, false, false, false, false, true]})",
                               {true, false, false, false, false, false, true}}}) {
        SCOPED_TRACE(c.stored);
        PlayerPrefs::SetString("GameData", c.stored);
        GameData* profile = PersistentDataManager::instance ? PersistentDataManager::instance->gameData.get() : Boot();
        profile->CharacterCompleted = {true, false, false, false, false, false};
        PersistentDataManager::instance->LoadData();
        EXPECT_EQ(profile->CharacterCompleted, c.expected);
    }
}

TEST_F(PersistentDataManagerTest, TextThatIsNotJsonKeepsTheAssetsValues) {
    PlayerPrefs::SetString("GameData", "{\"Coins\": 77, oops");
    GameData* profile = Boot();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "GameData in the settings store could not be read"));
    EXPECT_EQ(profile->Coins, 500);
    PersistentDataManager::instance->SaveData();
    EXPECT_NE(PlayerPrefs::GetString("GameData").find("\"Coins\":500"), std::string::npos) << "the next save mends it";
}

TEST_F(PersistentDataManagerTest, TheSavedTextHasOneMemberPerFieldInDeclaredOrder) {
    GameData* profile = Boot();
    profile->PlayerName = "Kim";
    PersistentDataManager::instance->SaveData();
    auto parsed = JsonValue::Parse(PlayerPrefs::GetString("GameData"));
    ASSERT_TRUE(parsed.ok);
    std::vector<std::string> members, fields;
    for (const auto& [name, value] : parsed.value.members()) members.push_back(name);
    for (const FieldInfo* field : TypeOf<GameData>().AllFields()) fields.push_back(field->name);
    EXPECT_EQ(members, fields);
    ASSERT_EQ(members.size(), 42u);
    EXPECT_EQ(members.front(), "LevelCompleted");
    EXPECT_EQ(members[8], "FirstPriorityMainMenuToLevel");
    EXPECT_EQ(members.back(), "RewardedVideoServer");
    const JsonValue& root = parsed.value;
    EXPECT_TRUE(root.Find("CharacterCompleted")->isArray());
    EXPECT_TRUE(root.Find("MainBanner")->isBool());
    EXPECT_TRUE(root.Find("Coins")->isInt());
    EXPECT_EQ(root.Find("PlayerName")->asString(), "Kim");
    EXPECT_TRUE(root.Find("SecondPriorityPause")->isNull()) << "an unset text is written as null";
}

TEST_F(PersistentDataManagerTest, AFailedWriteIsLoggedAsAnError) {
    Boot();
    PlayerPrefs::Close();
    PersistentDataManager::instance->SaveData();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "GameData could not be written to the settings store."));
}

TEST_F(PersistentDataManagerTest, QuittingTheApplicationSavesTheProfile) {
    GameData* profile = Boot();
    profile->Coins = 900;
    World::Get().RunApplicationQuit();
    EXPECT_NE(PlayerPrefs::GetString("GameData").find("\"Coins\":900"), std::string::npos);
}

}  // namespace
