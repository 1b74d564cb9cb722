/*
 * Checks how stored preferences reach a race and how the player's wallet is kept in the same
 * store. The preference tests write keys first, then create a DataLoader and a race that reads
 * them as it wakes, and compare the race's fields and the log. One test adds a menu session, which
 * is applied a step later and wins over the laps, racers and menu race types loaded before. The
 * wallet tests call PlayerData directly and compare its balance in memory with the stored one.
 */
#include <gtest/gtest.h>

#include "platform/scene/GameObject.h"
#include "platform/storage/PlayerPrefs.h"
#include "race/DataLoader.h"
#include "race/PlayerData.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "support/RaceFixture.h"

namespace {

class PreferencesTest : public RaceTest {
protected:
    // A race controller that loads the stored preferences when it wakes; no track, so it stays idle.
    RaceManager* LoadWith(bool withLoader = true) {
        if (withLoader) GameObject::Create("Loader")->AddComponent<DataLoader>();
        // The object is inactive while the component is added, so waking waits for
        // SetActive(true). Without that, the race would wake before loadRacePreferences is set and
        // would load nothing. The loader has to exist by then too.
        GameObject* object = GameObject::Create("Race");
        object->SetActive(false);
        RaceManager* race = object->AddComponent<RaceManager>();
        race->loadRacePreferences = true;
        object->SetActive(true);
        return race;
    }
};

TEST_F(PreferencesTest, EveryStoredPreferenceIsAppliedAndLogged) {
    PlayerPrefs::SetString("PlayerVehicle", "Viper");
    PlayerPrefs::SetString("PlayerName", "Kim");
    PlayerPrefs::SetInt("Laps", 5);
    // Opponents leaves out the player: 3 stored opponents make a field of 4.
    PlayerPrefs::SetInt("Opponents", 3);
    PlayerPrefs::SetString("AiDifficulty", "Medium");
    PlayerPrefs::SetString("RaceType", "SpeedTrap");
    RaceManager* race = LoadWith();
    EXPECT_EQ(race->playerName, "Kim");
    EXPECT_EQ(race->totalLaps, 5);
    EXPECT_EQ(race->totalRacers, 4);
    EXPECT_EQ(race->aiDifficulty, AiDifficulty::Meduim);
    EXPECT_EQ(race->_raceType, RaceType::SpeedTrap);
    for (const char* line : {"Loading Player Vehicle : Viper", "Loading Player Name : Kim", "Loading Laps : 5",
                             "Loading Racers : 4", "Loading AI Difficulty : Meduim", "Loading Race Type : SpeedTrap"})
        EXPECT_TRUE(log.Contains(LogLevel::Info, line)) << line;
}

TEST_F(PreferencesTest, MissingEmptyAndUnknownValuesLeaveTheAuthoredSettings) {
    PlayerPrefs::SetString("PlayerName", "");
    // Matching is by exact case: "Medium" is a known difficulty in the test above, but "medium" is
    // not, so the authored Custom stays and no loading line is logged.
    PlayerPrefs::SetString("AiDifficulty", "medium");
    PlayerPrefs::SetString("RaceType", "");
    RaceManager* race = LoadWith();
    EXPECT_EQ(race->playerName, "You");
    EXPECT_EQ(race->totalLaps, 3);
    EXPECT_EQ(race->totalRacers, 4);
    EXPECT_EQ(race->aiDifficulty, AiDifficulty::Custom);
    EXPECT_EQ(race->_raceType, RaceType::Circuit);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Race type was not loaded"));
    EXPECT_FALSE(log.Contains(LogLevel::Info, "Loading Player Name"));
    EXPECT_FALSE(log.Contains(LogLevel::Info, "Loading AI Difficulty"));
    EXPECT_FALSE(log.Contains(LogLevel::Info, "Loading Laps"));

    ClearScene();
    // An unknown race type falls back to the authored Circuit, while the valid difficulty stored
    // next to it is still applied: one bad value does not stop the rest from loading.
    PlayerPrefs::SetString("RaceType", "Sprint");
    PlayerPrefs::SetString("AiDifficulty", "Hard");
    race = LoadWith();
    EXPECT_EQ(race->_raceType, RaceType::Circuit);
    EXPECT_EQ(race->aiDifficulty, AiDifficulty::Hard);
    EXPECT_FALSE(log.Contains(LogLevel::Info, "Loading Race Type"));
}

TEST_F(PreferencesTest, WithoutADataLoaderTheRaceWarnsAndKeepsItsSettings) {
    PlayerPrefs::SetInt("Laps", 9);
    RaceManager* race = LoadWith(false);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Add a DataLoader component to your scene to load race preferences!"));
    EXPECT_EQ(race->totalLaps, 3);
}

TEST_F(PreferencesTest, TheSessionOverridesLapsRacersAndTheMenuRaceTypes) {
    PlayerPrefs::SetInt("Laps", 9);
    PlayerPrefs::SetInt("Opponents", 6);
    PlayerPrefs::SetString("RaceType", "SpeedTrap");
    PlayerPrefs::SetString("PlayerName", "Kim");
    // Type 1 is on the menu and replaces the stored SpeedTrap. Type 8 is not, so the stored type
    // survives. The preferences are written once, before the loop, and must outlast ClearScene for
    // the second pass.
    for (auto [sessionType, expected] : {std::pair{1, RaceType::Checkpoints}, std::pair{8, RaceType::SpeedTrap}}) {
        SCOPED_TRACE(sessionType);
        MakeSession(sessionType, 1, 1);
        GameObject::Create("Loader")->AddComponent<DataLoader>();
        RaceManager* race =
            MakeStadiumRace(20, {{"A", 20}, {"B", 20}}, [](RaceManager& r) { r.loadRacePreferences = true; });
        // Right after creation the race still holds the preferences: 9 laps, and 6 opponents plus
        // the player. The step then applies the session, whose lap index 1 means 2 laps and whose
        // opponent index 1 means 2 opponents, so 3 racers.
        EXPECT_EQ(race->totalLaps, 9) << "loaded on creation";
        EXPECT_EQ(race->totalRacers, 7);
        Step(1);
        EXPECT_EQ(race->_raceType, expected);
        EXPECT_EQ(race->totalLaps, 2);
        EXPECT_EQ(race->totalRacers, 3);
        EXPECT_EQ(PlayerStats()->racerDetails.racerName, "Kim");
        ClearScene();
    }
}

TEST_F(PreferencesTest, TheWalletAddsToTheStoredBalanceAndSavesEveryChange) {
    PlayerPrefs::SetInt("Currency", 1000);
    // Memory and store differ on purpose: 1500 can only come from the stored 1000 plus 500, not
    // from the 0 held in memory.
    PlayerData::currency = 0;
    PlayerData::AddCurrency(500);
    EXPECT_EQ(PlayerData::currency, 1500);
    EXPECT_EQ(PlayerPrefs::GetInt("Currency"), 1500);

    struct Deduct {
        int balance, amount, expected;
    };
    // A positive balance is charged in full even if that takes it below zero, as 30 - 50 = -20
    // shows. A balance of zero or less is left as it is.
    for (const Deduct& d : {Deduct{0, 50, 0}, Deduct{30, 50, -20}, Deduct{100, 40, 60}, Deduct{-5, 10, -5}}) {
        PlayerData::currency = d.balance;
        PlayerData::DeductCurrency(d.amount);
        EXPECT_EQ(PlayerData::currency, d.expected) << d.balance << " - " << d.amount;
        // The balance is written even when nothing was deducted: in the first case the store still
        // holds 1500 from above and must end at 0.
        EXPECT_EQ(PlayerPrefs::GetInt("Currency"), d.expected);
    }
}

TEST_F(PreferencesTest, AFreshInstallStartsTheWalletAtTheStartingBalance) {
    PlayerPrefs::SetInt("BestTimeFloatTrack", 3);
    // With no Currency key stored, loading must replace this leftover 7 by the starting balance
    // and save it. Once the key exists, as with 42 below, loading takes the stored value.
    PlayerData::currency = 7;
    PlayerData::LoadCurrency();
    EXPECT_EQ(PlayerData::currency, 100000);
    EXPECT_EQ(PlayerPrefs::GetInt("Currency"), 100000);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Player data has been reset."));
    EXPECT_TRUE(PlayerPrefs::HasKey("BestTimeFloatTrack")) << "a reset keeps the other settings";

    PlayerPrefs::SetInt("Currency", 42);
    PlayerData::LoadCurrency();
    EXPECT_EQ(PlayerData::currency, 42);

    PlayerData::Unlock("Track_Harbour");
    EXPECT_EQ(PlayerPrefs::GetInt("Track_Harbour"), 1);
}

}  // namespace
