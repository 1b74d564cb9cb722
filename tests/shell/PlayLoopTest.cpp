/*
 * Plays the shipped scenes from outside, with simulated keys or mouse clicks, from Startup through
 * the menu and the loading scene into the race and back. The first two tests follow one purchase
 * and one race choice all the way, reading the outcome from the menu, the session and the saved
 * profile. The last two skip the menu, write the choice straight into GameManager and check what
 * GamePlayHandler makes of it in the race scene's first frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KeyScript.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/system/Settings.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "presentation/hud/RaceUI.h"
#include "race/DataLoader.h"
#include "race/RaceManager.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"
#include "shell/MainMenueHandler.h"
#include "support/EngineTest.h"

namespace {

class PlayLoopTest : public EngineTest {
protected:
    static std::string Showing() { return SceneManager::GetActiveScene().name(); }
    static std::string Focused() {
        GameObject* selected = EventSystem::current()->currentSelectedGameObject();
        return selected ? selected->name : "nothing";
    }
    // PressKeys returns the moment on the unscaled clock when the last key is done. The run covers
    // the time left until then plus 0.2 seconds for the interface to react.
    void Press(const std::vector<std::string>& keys) {
        float done = PressKeys(keys);
        RunSeconds(done - Time::unscaledTime + 0.2f);
    }
    // Gives the indices of the objects whose own active flag is set, skipping empty references.
    // With only the second and fourth active it returns {1, 3}.
    static std::vector<int> On(const std::vector<Ref<GameObject>>& objects) {
        std::vector<int> on;
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i] && objects[i]->activeSelf()) on.push_back(static_cast<int>(i));
        return on;
    }
};

// The whole loop with the keyboard alone: start-up, garage (buy and choose a car), free race set-up,
// loading, the race, and back to the menu as the results' next button leaves it.
TEST_F(PlayLoopTest, TheKeyboardAloneBuysACarRacesItAndComesBackToTheMenu) {
    // Half a second of loading lets the one-second run after the start button end in the race
    // scene.
    Settings::Set("loadingSeconds", JsonValue(0.5f));
    PlayerPrefs::SetString("GameData", R"({"CharacterSelected": 0, "Coins": 1500,
        "CharacterCompleted": [true, false, false, false, false, false]})");
    ASSERT_TRUE(SceneManager::LoadSceneNow("Startup"));
    RunSeconds(1.0f);
    ASSERT_EQ(Showing(), "MainManu");
    MainMenueHandler* menu = MainMenueHandler::Instance;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Coin->text, "1500");
    EXPECT_EQ(Focused(), "Play");

    Press({"Return"});
    EXPECT_TRUE(menu->PlayerSelection->activeSelf());
    EXPECT_EQ(Focused(), "Next");
    // Return presses the focused Next and brings up car 1; the arrow then moves the focus down to
    // its Buy button.
    Press({"Return", "DownArrow"});
    EXPECT_EQ(menu->checkCar, 1);
    EXPECT_EQ(Focused(), "Buy");
    Press({"Return"});
    // Car 1 costs 1000, so 1500 coins leave 500, the amount expected again after the race and in
    // the saved profile.
    EXPECT_EQ(menu->Coin->text, "500");
    EXPECT_FALSE(menu->CarUnlock[1]->activeSelf());
    Press({"DownArrow"});
    ASSERT_EQ(Focused(), "Select");
    Press({"Return"});
    EXPECT_TRUE(menu->ModePanal->activeSelf());
    EXPECT_EQ(Focused(), "Mode0");
    Press({"Return"});
    EXPECT_TRUE(menu->TrackPanel->activeSelf());
    // Moves off track 0, so that the track found active in the race must come from this choice and
    // not from a default.
    Press({"RightArrow"});
    ASSERT_EQ(Focused(), "Track1");
    Press({"Return"});
    EXPECT_EQ(Focused(), "Start");
    Press({"Return"});
    // The 0.2 seconds that Press adds are shorter than the half second of loading, so the loading
    // scene is still up.
    EXPECT_EQ(Showing(), "Loading");

    RunSeconds(1.0f);
    ASSERT_EQ(Showing(), "GamePlay2");
    GamePlayHandler* gameplay = GamePlayHandler::Instance;
    ASSERT_NE(gameplay, nullptr);
    EXPECT_EQ(On(gameplay->Tracks), std::vector<int>{1});
    EXPECT_EQ(On(gameplay->Player), std::vector<int>{1});
    RunSeconds(3.0f);
    ASSERT_TRUE(RaceManager::instance);
    EXPECT_EQ(RaceManager::instance->totalLaps, 3);
    EXPECT_EQ(RaceManager::instance->playerCar.get(), gameplay->Player[1].get());

    // The results' next button.
    ASSERT_TRUE(RaceUI::instance);
    // Calls the results' handler directly, without driving the race to its end. The scene change
    // takes effect at the end of a frame, hence the steps after it.
    RaceUI::instance->FinalNextButton();
    Step(2);
    ASSERT_EQ(Showing(), "MainManu");
    // The menu scene has been loaded anew, so the pointer taken before the race no longer names
    // the current menu and must be fetched again.
    menu = MainMenueHandler::Instance;
    EXPECT_TRUE(menu->TrackPanel->activeSelf());
    EXPECT_EQ(menu->Coin->text, "500");
    EXPECT_EQ(Focused(), "Track0");

    // Quitting is what triggers the save here, so the text parsed next is the one the next start
    // would read.
    World::Get().RunApplicationQuit();
    JsonValue::ParseResult saved = JsonValue::Parse(PlayerPrefs::GetString("GameData", ""));
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(saved.value.Find("Coins")->asInt(), 500);
    EXPECT_EQ(saved.value.Find("CharacterSelected")->asInt(), 1);
    const JsonValue& unlocked = *saved.value.Find("CharacterCompleted");
    ASSERT_EQ(unlocked.size(), 6u);
    EXPECT_TRUE(unlocked[1].asBool());
    EXPECT_FALSE(unlocked[2].asBool());
}

// The same menu path with the mouse alone, on the shipped layout at the window's size.
TEST_F(PlayLoopTest, TheMouseAloneBuysAndChoosesACarAndStartsARace) {
    PlayerPrefs::SetString("GameData", R"({"CharacterSelected": 0, "Coins": 2600,
        "CharacterCompleted": [true, false, false, false, false, false]})");
    ASSERT_TRUE(SceneManager::LoadSceneNow("Startup"));
    Settings::Set("loadingSeconds", JsonValue(0.5f));
    RunSeconds(1.0f);
    ASSERT_EQ(Showing(), "MainManu");
    MainMenueHandler* menu = MainMenueHandler::Instance;
    // Clicks the centre of the object's rectangle on screen, after checking that it exists and is
    // shown. A failed assertion leaves only this lambda: the test records it and goes on with the
    // next click.
    auto click = [&](const char* path) {
        GameObject* target = GameObject::Find(path);
        ASSERT_NE(target, nullptr) << path;
        ASSERT_TRUE(target->activeInHierarchy()) << path;
        float done = ClickAt({target->GetComponent<RectTransform>()->screenRect().center()});
        RunSeconds(done - Time::unscaledTime + 0.2f);
    };
    const std::string garage = "Canvas/Everything/Garage/";
    click("Canvas/Everything/Main/Play");
    EXPECT_TRUE(menu->PlayerSelection->activeSelf());
    click((garage + "Next").c_str());
    click((garage + "Next").c_str());
    EXPECT_EQ(menu->checkCar, 2);
    click((garage + "Car2/Lock/Buy").c_str());
    // Car 2 costs 2500, which leaves 100 of the 2600 coins.
    EXPECT_EQ(menu->Gdata->Coins, 100);
    click((garage + "Car2/Select").c_str());
    EXPECT_EQ(menu->Gdata->CharacterSelected, 2);
    click("Canvas/Everything/Modes/Mode0");
    click("Canvas/Everything/Tracks/Track3");
    click("Canvas/Everything/Setup/Type1");
    click("Canvas/Everything/Setup/Start");
    EXPECT_EQ(GameManager::Instance->track, 3);
    EXPECT_EQ(GameManager::Instance->RType, 1);
    EXPECT_EQ(Showing(), "Loading");
}

TEST_F(PlayLoopTest, TheRaceSceneStartsNothingForATrackOrModeItDoesNotHave) {
    struct Case {
        int track, mode;
        std::vector<int> tracksOn, carsOn;
    };
    // Track 5 is one past the last and -1 is before the first: no track comes on, but car 0 does.
    // Mode 3 is one too many and leaves the track without a car. Track 4 with mode 2 is the
    // highest valid pair.
    for (const Case& c : {Case{5, 0, {}, {0}}, Case{-1, 0, {}, {0}}, Case{2, 3, {2}, {}}, Case{4, 2, {4}, {0}}}) {
        SCOPED_TRACE("track " + std::to_string(c.track) + ", mode " + std::to_string(c.mode));
        ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
        // Set between the load and the first frame: the session exists by now, and the handler
        // acts on these values in that frame.
        GameManager::Instance->track = c.track;
        GameManager::Instance->GMode = c.mode;
        Step();
        GamePlayHandler* gameplay = GamePlayHandler::Instance;
        ASSERT_NE(gameplay, nullptr);
        EXPECT_EQ(On(gameplay->Tracks), c.tracksOn);
        EXPECT_EQ(On(gameplay->Player), c.carsOn);
        // The session survives a scene change, so the world is emptied to keep one case's choice
        // from reaching the next.
        SceneManager::Reset();
        World::Get().Clear();
    }
}

TEST_F(PlayLoopTest, ARaceTypeBeyondTheSessionsFourIsReadFromTheStoredPreference) {
    struct Case {
        int menuEntry;
        bool fromPreference;
    };
    // Entries 0 and 3 are the ends of the session's own range; 4 is the first beyond it and 6 lies
    // further out.
    for (const Case& c : {Case{0, false}, Case{3, false}, Case{4, true}, Case{6, true}}) {
        SCOPED_TRACE(c.menuEntry);
        ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
        GameManager::Instance->RType = c.menuEntry;
        GameManager::Instance->track = 0;
        Step();
        auto* race = GamePlayHandler::Instance->Tracks[0]->GetComponent<RaceManager>();
        ASSERT_NE(race, nullptr);
        EXPECT_EQ(race->loadRacePreferences, c.fromPreference);
        SceneManager::Reset();
        World::Get().Clear();
    }
}

}  // namespace
