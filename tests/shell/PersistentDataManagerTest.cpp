/*
 * Puts profile text in the settings store, starts a small Boot scene and checks what the
 * persistence component restores into the live GameData object, what it logs and what it writes
 * back. The stored text goes in before Boot(), because loading happens while the scene starts; a
 * few tests call LoadData() again on the running manager instead. Later tests use text that is
 * partly or wholly unreadable: the asset's values must then stand in for what was lost, and the
 * original text must survive in a file beside the store.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/json/JsonValue.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/storage/PlayerPrefs.h"
#include "shell/GameData.h"
#include "shell/PersistentDataManager.h"
#include "shell/ShellTest.h"
#include "support/EngineTest.h"

namespace {

class PersistentDataManagerTest : public ShellTest {
protected:
    // A failed load is only recorded here, so the caller still gets a pointer, null when no
    // manager woke. Tests that must not go on without a profile assert on it. The manager keeps
    // ownership of the object.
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
    // These numbers come from the GameData prefab that ShellTest::SetUp writes: 500 coins, car 3
    // and only car 0 unlocked.
    EXPECT_EQ(profile->Coins, 500);
    EXPECT_EQ(profile->CharacterSelected, 3);
    EXPECT_EQ(profile->CharacterCompleted, (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_FALSE(PlayerPrefs::HasKey("GameData")) << "nothing is written on load";

    PersistentDataManager::instance->SaveData();
    EXPECT_TRUE(PlayerPrefs::HasKey("GameData"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, PlayerPrefs::GetString("GameData"))) << "the saved text is logged";
}

TEST_F(PersistentDataManagerTest, OnlyTheSelectedCarTheUnlockedCarsAndTheCoinsAreRestored) {
    // The stored members that must be ignored differ from the asset's on purpose: level 40 against
    // 7, "Unity" against "Admob", banner false against true. Restoring one by mistake would
    // therefore show.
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

    // Saving writes the live object, not a merge with the old text, so "Unity" is replaced by this
    // run's "Admob" while the restored coins go back unchanged.
    PersistentDataManager::instance->SaveData();
    std::string saved = PlayerPrefs::GetString("GameData");
    EXPECT_NE(saved.find("\"FirstPriorityPause\":\"Admob\""), std::string::npos);
    EXPECT_NE(saved.find("\"Coins\":1234"), std::string::npos);
}

TEST_F(PersistentDataManagerTest, MembersLeftOutOfTheStoredTextRestoreAsZero) {
    // The asset selects car 3, so a selection of 0 proves that a missing member is read as zero. A
    // member that is present but unreadable behaves differently and keeps the asset's value.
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
    // Two stored entries grow to six with four locked cars behind them. The empty and the missing
    // list both end as car 0 alone. Seven entries are not cut to six, but their first one is
    // forced to true.
    for (const Case& c : {Case{R"({"CharacterCompleted": [true, true]})", {true, true, false, false, false, false}},
                          Case{R"({"CharacterCompleted": []})", {true, false, false, false, false, false}},
                          Case{R"({"Coins": 3})", {true, false, false, false, false, false}},
                          Case{R"({"CharacterCompleted": [false, false, false, false, false, false, true]})",
                               {true, false, false, false, false, false, true}}}) {
        SCOPED_TRACE(c.stored);
        PlayerPrefs::SetString("GameData", c.stored);
        // Once a round has booted the scene, the later rounds reuse its manager and only repeat
        // the load.
        GameData* profile = PersistentDataManager::instance ? PersistentDataManager::instance->gameData.get() : Boot();
        // Back to a known list before the load, so that car 1, unlocked by the first case, cannot
        // leak into the result of the next.
        profile->CharacterCompleted = {true, false, false, false, false, false};
        PersistentDataManager::instance->LoadData();
        EXPECT_EQ(profile->CharacterCompleted, c.expected);
    }
}

TEST_F(PersistentDataManagerTest, TextThatIsNotJsonKeepsTheAssetsValues) {
    // The coins stand before the broken part, yet 77 is not restored: a syntax error rejects the
    // text as a whole.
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
    // Pins the number of fields, so adding or removing one in GameData means changing this count
    // and perhaps the index used below.
    ASSERT_EQ(members.size(), 42u);
    EXPECT_EQ(members.front(), "LevelCompleted");
    EXPECT_EQ(members[8], "FirstPriorityMainMenuToLevel");
    EXPECT_EQ(members.back(), "RewardedVideoServer");
    const JsonValue& root = parsed.value;
    EXPECT_TRUE(root.Find("CharacterCompleted")->isArray());
    EXPECT_TRUE(root.Find("MainBanner")->isBool());
    EXPECT_TRUE(root.Find("Coins")->isInt());
    EXPECT_EQ(root.Find("PlayerName")->asString(), "Kim");
    // The prefab gives this field no value, unlike FirstPriorityPause, so it stays unset up to the
    // save.
    EXPECT_TRUE(root.Find("SecondPriorityPause")->isNull()) << "an unset text is written as null";
}

TEST_F(PersistentDataManagerTest, AFailedWriteIsLoggedAsAnError) {
    Boot();
    // With the store closed the write has nowhere to go, while the manager and its profile are
    // still alive to attempt it.
    PlayerPrefs::Close();
    PersistentDataManager::instance->SaveData();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "GameData could not be written to the settings store."));
}

TEST_F(PersistentDataManagerTest, QuittingTheApplicationSavesTheProfile) {
    GameData* profile = Boot();
    profile->Coins = 900;
    // No SaveData() call here: the new coins can reach the store only through the manager's
    // reaction to quitting.
    World::Get().RunApplicationQuit();
    EXPECT_NE(PlayerPrefs::GetString("GameData").find("\"Coins\":900"), std::string::npos);
}

}  // namespace

namespace {

// The files beside the store that hold a kept-aside profile text.
std::vector<std::string> KeptAside(const std::string& dataDir) {
    std::vector<std::string> texts;
    // The search goes through subfolders, so the tests need not know where below the data folder
    // the store lives. Directory order is unspecified, so with more than one kept file the order
    // of the result must not be relied on.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir))
        if (entry.path().filename().string().rfind("GameData.damaged-", 0) == 0) {
            std::ifstream in(entry.path());
            texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return texts;
}

// Only a fragment of an object: each case puts its own members and a comma in front of it and
// closes the brace. Its four unlocked cars differ from the asset's one, which shows that the
// readable rest was restored.
const char* const kRichProfile = R"("CharacterCompleted": [true, true, true, true, false, false])";

TEST_F(PersistentDataManagerTest, OneUnreadableMemberIsDroppedAloneAndTheTextIsKeptAside) {
    struct Case {
        std::string stored;
        const char* dropped;  // the error line's member and reason
        int coins;
        int selected;
    };
    const std::string rich = kRichProfile;
    // Cut down to 32 bits, 4294967297 would become 1 coin and 4294967298 would become car 2, both
    // believable values. They must be refused instead, leaving the asset's 500 coins or car 3. The
    // -5 fits an int but breaks the lower bound of 0, and 1e30 is beyond any int.
    for (const Case& c : {
             Case{R"({"FirstTime": 1, "Coins": 1200, "CharacterSelected": 2, )" + rich + "}",
                  "GameData: /FirstTime: expected true or false", 1200, 2},
             Case{R"({"Coins": 4294967297, "CharacterSelected": 2, )" + rich + "}",
                  "GameData: /Coins: expected a whole number from -2147483648 to 2147483647, found 4294967297", 500, 2},
             Case{R"({"Coins": 1e30, "CharacterSelected": 1, )" + rich + "}", "GameData: /Coins: expected a whole", 500,
                  1},
             Case{R"({"Coins": -5, "CharacterSelected": 1, )" + rich + "}",
                  "GameData: /Coins: expected a whole number from 0, found -5", 500, 1},
             Case{R"({"Coins": 1200, "CharacterSelected": 4294967298, )" + rich + "}",
                  "GameData: /CharacterSelected: expected a whole number", 1200, 3},
         }) {
        SCOPED_TRACE(c.stored);
        // Ends and restarts the fixture by hand, since each case needs its own start-up, log and
        // store. The check for exactly one kept file would fail if copies from earlier cases were
        // still there.
        TearDown();
        SetUp();
        PlayerPrefs::SetString("GameData", c.stored);
        GameData* profile = Boot();
        ASSERT_NE(profile, nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Error, std::string("GameData in the settings store: dropped ") + c.dropped))
            << "the dropped member is named";
        EXPECT_EQ(profile->Coins, c.coins);
        EXPECT_EQ(profile->CharacterSelected, c.selected);
        EXPECT_EQ(profile->CharacterCompleted, (std::vector<bool>{true, true, true, true, false, false}))
            << "the members that read are restored";
        EXPECT_EQ(KeptAside(dataDir()), std::vector<std::string>{c.stored}) << "the stored text is kept whole";

        // The next save writes the merged profile, for example 500 coins from the asset beside the
        // six restored car entries of the first Coins case.
        PersistentDataManager::instance->SaveData();
        auto saved = JsonValue::Parse(PlayerPrefs::GetString("GameData"));
        ASSERT_TRUE(saved.ok);
        EXPECT_EQ(saved.value.Find("Coins")->asInt(), c.coins);
        EXPECT_EQ(saved.value.Find("CharacterCompleted")->size(), 6u);
    }
}

TEST_F(PersistentDataManagerTest, ASelectedCarOutsideTheGarageFallsBackToCarZeroWithAWarning) {
    // One value below the range, the first index past six cars, and one far outside. Unlike a
    // dropped member, such a number does read, so it is corrected to 0 with a warning and not
    // replaced by the asset's car 3.
    for (int selected : {-3, 6, 1000}) {
        SCOPED_TRACE(selected);
        TearDown();
        SetUp();
        // The text lists no cars at all, yet the garage counts 6 because the missing list has been
        // padded.
        PlayerPrefs::SetString("GameData", R"({"Coins": 40, "CharacterSelected": )" + std::to_string(selected) + "}");
        GameData* profile = Boot();
        EXPECT_EQ(profile->CharacterSelected, 0);
        EXPECT_EQ(profile->Coins, 40);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "GameData: /CharacterSelected: car " + std::to_string(selected) +
                                                        " is not in the garage of 6 cars; car 0 is selected"));
        EXPECT_TRUE(KeptAside(dataDir()).empty()) << "nothing was lost, so nothing is kept aside";
    }
    // Upper edge of the valid range, loaded into the manager left running by the last round.
    PlayerPrefs::SetString("GameData", R"({"CharacterSelected": 5})");
    PersistentDataManager::instance->LoadData();
    EXPECT_EQ(PersistentDataManager::instance->gameData->CharacterSelected, 5) << "the last car is in the garage";
}

TEST_F(PersistentDataManagerTest, ADeeplyNestedProfileStartsTheGameWithTheAssetsValuesAndIsKeptAside) {
    std::string deep = R"({"Coins": 1200, "junk": )" + std::string(50000, '[') + std::string(50000, ']') + "}";
    PlayerPrefs::SetString("GameData", deep);
    GameData* profile = Boot();
    ASSERT_NE(profile, nullptr);
    std::string pointer = "/junk";
    // The root object is level 1 and the array at /junk level 2, so /junk followed by 255 steps of
    // /0 names level 257, the first one past the limit.
    for (int i = 1; i < 256; ++i) pointer += "/0";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "GameData in the settings store could not be read: GameData: " + pointer +
                                                  ": nested deeper than 256 levels"));
    // The 1200 coins precede the nested part but are lost with it, as the parse fails as a whole.
    EXPECT_EQ(profile->Coins, 500);
    EXPECT_EQ(KeptAside(dataDir()), std::vector<std::string>{deep});
}

// The shipped gameplay scene and profile asset: a wrongly typed member no longer wipes the progress.
class ShippedProfileTest : public EngineTest {};

TEST_F(ShippedProfileTest, TheShippedSceneRestoresWhatReadsAndNeverSavesDefaultsOverTheRest) {
    // FirstTime holds a number where a bool is expected, so this one member is dropped and the
    // other three must come through.
    const std::string stored = R"({"FirstTime": 1, "Coins": 1200, "CharacterSelected": 2,
        "CharacterCompleted": [true, true, true, false, false, false]})";
    PlayerPrefs::SetString("GameData", stored);
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    Step(1);
    ASSERT_TRUE(PersistentDataManager::instance);
    GameData* profile = PersistentDataManager::instance->gameData.get();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->Coins, 1200);
    EXPECT_EQ(profile->CharacterSelected, 2);
    EXPECT_EQ(profile->CharacterCompleted, (std::vector<bool>{true, true, true, false, false, false}));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "dropped GameData: /FirstTime: expected true or false"));

    PersistentDataManager::instance->SaveData();
    auto saved = JsonValue::Parse(PlayerPrefs::GetString("GameData"));
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.value.Find("Coins")->asInt(), 1200) << "the save keeps the restored coins";
    // Checked after the save, which has replaced the text in the store: the kept file still holds
    // the original, including the dropped member.
    EXPECT_EQ(KeptAside(dataDir()), std::vector<std::string>{stored});
}

}  // namespace
