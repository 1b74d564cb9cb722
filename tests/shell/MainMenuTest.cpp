/*
 * Drives the real menu scene through its handler and checks panels, purchases, garage, sound, race
 * settings, links and keyboard. SetUp loads the scene but runs no frame, so a test can still
 * change the session or profile before the handler's start-up work happens in the first Step.
 * Operations are then called by method name through Call, and Panels and On turn the state of the
 * scene into text or index lists to compare. Notices and key presses depend on time, so those
 * tests run the clock forward before they look.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdProbe.h"
#include "KeyScript.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Color32.h"
#include "platform/core/Mathf.h"
#include "platform/json/JsonValue.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture2D.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/system/Application.h"
#include "platform/system/Settings.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/AdController.h"
#include "shell/GameManager.h"
#include "shell/GarageCarModel.h"
#include "shell/MainMenueHandler.h"
#include "shell/TrackOutline.h"
#include "support/EngineTest.h"
#include "vehicles/Car_Controller.h"

namespace {

// The shipped menu scene, started.
class MainMenuTest : public EngineTest {
protected:
    // A fatal failure here keeps the test body from running, so tests may use menu and session
    // without checking them.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(SceneManager::LoadSceneNow("MainManu"));
        menu = MainMenueHandler::Instance.get();
        ASSERT_NE(menu, nullptr);
        session = GameManager::Instance.get();
        ASSERT_NE(session, nullptr);
    }
    // The ad type name and headless mode are static and changed by some tests, so both are put
    // back for the next one.
    void TearDown() override {
        AdController::typeName = "MonetizationManager";
        Application::SetHeadless(false);
        EngineTest::TearDown();
    }

    // Goes through the type's method table, so a method that is renamed or not registered fails
    // the test by name. The assertion only leaves this helper: the calling test carries on,
    // already marked as failed.
    void Call(const std::string& method, MethodArg arg = {}) {
        const MethodInfo* info = menu->GetType().FindMethod(method);
        ASSERT_NE(info, nullptr) << method;
        info->call(static_cast<Object*>(menu), arg);
    }

    // The menu's panels that are switched on, by name.
    std::string Panels() const {
        // The names are joined in the order of the list below, not in the order of opening, so
        // expected texts such as "Everything Main Settings" must follow it. ComingSoon and NoVideo
        // are not in the list and are checked directly where they matter.
        std::string on;
        for (const Ref<GameObject>* panel :
             {&menu->EverythingPanal, &menu->MainPanal, &menu->PlayerSelection, &menu->ModePanal, &menu->TrackPanel,
              &menu->SettingPanal, &menu->ExitPanal, &menu->LessMoney})
            if ((*panel)->activeSelf()) on += (on.empty() ? "" : " ") + (*panel)->name;
        return on;
    }
    // Empty references are skipped but keep their place, so the numbers remain car or entry
    // numbers.
    static std::vector<int> On(const std::vector<Ref<GameObject>>& objects) {
        std::vector<int> on;
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i] && objects[i]->activeSelf()) on.push_back(static_cast<int>(i));
        return on;
    }

    MainMenueHandler* menu = nullptr;
    GameManager* session = nullptr;
};

TEST_F(MainMenuTest, OpensAtTheMainPanelWithTheCoinsShown) {
    // Set before the first frame, because the label is filled during start-up.
    menu->Gdata->Coins = 12345;
    Step();
    EXPECT_EQ(Panels(), "Everything Main");
    EXPECT_EQ(menu->Coin->text, "12345");
    EXPECT_EQ(menu->checkCar, 0);
    EXPECT_TRUE(On(menu->CarMesh).empty());
    // Locked cars keep their overlays; car 0 is free.
    EXPECT_EQ(On(menu->CarUnlock), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(MainMenuTest, EachOperationMakesExactlyItsPanelChanges) {
    struct Case {
        std::vector<std::pair<std::string, MethodArg>> steps;
        std::string panels;
    };
    // Each case lists calls made in order from the main panel, and the panels on after the last of
    // them. BackEverythingPanal leaves "Main" in the result because each panel's own switch is
    // read, whatever becomes of the others.
    const std::vector<Case> cases = {
        {{{"PressedPlayButton", {}}}, "Everything Garage"},
        {{{"PressedPlayButton", {}}, {"BackPlayerSelection", {}}}, "Everything Main"},
        {{{"PressedPlayButton", {}}, {"playerselect", 0}}, "Everything Modes"},
        {{{"PressedPlayButton", {}}, {"playerselect", 0}, {"BackGameModeSelect", {}}}, "Everything Garage"},
        {{{"Setting", {}}}, "Everything Main Settings"},
        {{{"Setting", {}}, {"SettingCancel", {}}}, "Everything Main"},
        {{{"Exit", {}}}, "Everything Main ExitPanel"},
        {{{"Exit", {}}, {"ExitCancel", {}}}, "Everything Main"},
        {{{"BackEverythingPanal", {}}}, "Main"},
        {{{"BackEverythingPanal", {}}, {"ActiveEverythingPanal", {}}}, "Everything Main"},
        // Choices change no panel: the buttons' own bindings do.
        {{{"GameModeSelect", 0}, {"TrackSelect", 3}, {"RaceTypeSelect", 2}, {"Controller", 1}}, "Everything Main"},
    };
    Step();
    for (const Case& c : cases) {
        std::string names;
        for (const auto& [method, arg] : c.steps) names += method + " ";
        SCOPED_TRACE(names);
        // The scene is loaded once for all cases, so the starting state is restored by hand: the
        // panels off, then Everything and Main on.
        for (const Ref<GameObject>* panel : {&menu->PlayerSelection, &menu->ModePanal, &menu->TrackPanel,
                                             &menu->SettingPanal, &menu->ExitPanal, &menu->LessMoney})
            (*panel)->SetActive(false);
        menu->EverythingPanal->SetActive(true);
        menu->MainPanal->SetActive(true);
        for (const auto& [method, arg] : c.steps) Call(method, arg);
        EXPECT_EQ(Panels(), c.panels);
    }
}

TEST_F(MainMenuTest, BuyingACarNeedsItsPriceAndNothingBelowCarOne) {
    struct Case {
        int coins, car;
        int coinsAfter;
        bool unlocked, notice;
    };
    // The shipped price of car 1 is 1000.
    for (const Case& c : {Case{5000, 0, 5000, true, false}, Case{999, 1, 999, false, true},
                          Case{1000, 1, 0, true, false}, Case{0, 1, 0, false, true}}) {
        SCOPED_TRACE("coins " + std::to_string(c.coins) + ", car " + std::to_string(c.car));
        ASSERT_EQ(menu->CarPrice.at(1), 1000);
        menu->Gdata->Coins = c.coins;
        // The unlocks and the overlay are put back for each case, since an earlier purchase would
        // otherwise still count.
        menu->Gdata->CharacterCompleted = {true, false, false, false, false, false};
        menu->CarUnlock[1]->SetActive(true);
        menu->LessMoney->SetActive(false);
        Call("CarBuy", c.car);
        EXPECT_EQ(menu->Gdata->Coins, c.coinsAfter);
        EXPECT_EQ(menu->Gdata->CharacterCompleted[c.car], c.unlocked);
        EXPECT_EQ(menu->LessMoney->activeSelf(), c.notice);
        // Only car 1 has its overlay checked and reset here; car 0 is free and has none switched
        // on.
        if (c.car == 1) {
            EXPECT_EQ(menu->CarUnlock[1]->activeSelf(), !c.unlocked);
        }
        if (c.car == 1 && c.unlocked) {
            EXPECT_EQ(menu->Coin->text, "0");
        }
        // 1.9 s and then 2.1 s bracket the two seconds the notice stays. In the cases without a
        // notice, the same checks show that none appears late.
        RunSeconds(1.9f);
        EXPECT_EQ(menu->LessMoney->activeSelf(), c.notice);
        RunSeconds(0.2f);
        EXPECT_FALSE(menu->LessMoney->activeSelf());
    }
    // Nothing was saved: the next save point writes it.
    EXPECT_FALSE(PlayerPrefs::HasKey("GameData"));
}

// Walks up to the last car and back down to car 0, checking at each end that the arrow leading
// further is hidden. One extra Next at the top shows that the method itself stops there, not just
// the hidden button.
TEST_F(MainMenuTest, TheArrowsStopAtBothEndsAndTheLastCarShownComesBack) {
    Step();
    Call("PressedPlayButton");
    EXPECT_FALSE(menu->priv->activeSelf());
    EXPECT_TRUE(menu->next->activeSelf());
    // Signed, because the way down counts to 0 and ends when the index drops below it.
    int last = static_cast<int>(menu->Car.size()) - 1;
    for (int car = 1; car <= last; ++car) {
        Call("Next");
        EXPECT_EQ(menu->checkCar, car);
        // The car's entry and its model must change together, with exactly one of each on.
        EXPECT_EQ(On(menu->Car), std::vector<int>{car});
        EXPECT_EQ(On(menu->CarMesh), std::vector<int>{car});
        EXPECT_TRUE(menu->priv->activeSelf());
        EXPECT_EQ(menu->next->activeSelf(), car != last);
    }
    Call("Next");  // no further than the last car
    EXPECT_EQ(menu->checkCar, last);
    for (int car = last - 1; car >= 0; --car) {
        Call("Privious");
        EXPECT_EQ(On(menu->CarMesh), std::vector<int>{car});
        EXPECT_TRUE(menu->next->activeSelf());
        EXPECT_EQ(menu->priv->activeSelf(), car != 0);
    }
    // Two steps up from car 0 make car 2 the one that must return after leaving the garage and
    // coming back.
    Call("Next");
    Call("Next");
    Call("BackPlayerSelection");
    EXPECT_TRUE(On(menu->CarMesh).empty());
    Call("PressedPlayButton");
    EXPECT_EQ(On(menu->CarMesh), std::vector<int>{2});
    // The model must also stand at the predefined place when it is shown again, not merely be
    // switched on.
    EXPECT_EQ(menu->CarMesh[2]->transform()->position(), menu->PredefinePos->transform()->position());
}

TEST_F(MainMenuTest, EveryGarageCarIsShownAsItsPrefabDrawsItAndNeverDrivesOrRaces) {
    Step();
    Call("PressedPlayButton");
    // Opening the garage already shows car 0, so Next is called only from the second car on. This
    // keeps the loop index equal to the car on show.
    for (size_t car = 0; car < menu->CarMesh.size(); ++car) {
        SCOPED_TRACE(car);
        if (car > 0) Call("Next");
        Step();
        auto* display = menu->CarMesh[car]->GetComponent<GarageCarModel>();
        ASSERT_NE(display, nullptr);
        ASSERT_NE(display->model(), nullptr);
        int drawn = 0;
        // Counts enabled renderers only, so a model that is present but not drawn does not pass.
        for (MeshRenderer* renderer : display->model()->GetComponentsInChildren<MeshRenderer>())
            drawn += renderer->enabled();
        EXPECT_GT(drawn, 4);
        // The argument includes inactive children: a body or controller on a switched-off part
        // must be disarmed too.
        for (Rigidbody* body : display->model()->GetComponentsInChildren<Rigidbody>(true))
            EXPECT_TRUE(body->isKinematic());
        for (Car_Controller* controller : display->model()->GetComponentsInChildren<Car_Controller>(true))
            EXPECT_FALSE(controller->enabled());
        Vector3 before = display->model()->transform()->position();
        float heading = menu->CarMesh[car]->transform()->eulerAngles().y;
        RunSeconds(1);
        // The stand turns about 18 degrees in a second. DeltaAngle takes the short way round, so
        // going from 350 to 8 still counts as 18 and not as -342.
        EXPECT_NEAR(Mathf::DeltaAngle(heading, menu->CarMesh[car]->transform()->eulerAngles().y), 18, 1) << "turns";
        // The model must turn about its own origin; if it were placed off-centre, its position
        // would travel in a circle.
        EXPECT_LT((display->model()->transform()->position() - before).magnitude(), 1e-4f) << "stays on the spot";
    }
    // With all cars shown once, nothing carries the Player tag, so a search for the racing car
    // cannot pick up a display model.
    EXPECT_EQ(GameObject::FindWithTag("Player"), nullptr);
}

TEST_F(MainMenuTest, TheControlSchemeShowsOneIndicatorAndAnUnknownSchemeChangesNone) {
    struct Case {
        int scheme;
        std::vector<int> shown;  // buttons, tilt, wheel
    };
    Step();
    // Starts from scheme 1 so that the first case, scheme 0, is a real change.
    Call("Controller", 1);
    // The cases build on each other: 3 has no indicator, so the wheel from case 2 stays on. The
    // session still stores the 3.
    for (const Case& c : {Case{0, {1, 0, 0}}, Case{1, {0, 1, 0}}, Case{2, {0, 0, 1}}, Case{3, {0, 0, 1}}}) {
        SCOPED_TRACE(c.scheme);
        Call("Controller", c.scheme);
        EXPECT_EQ(session->Controll, c.scheme);
        EXPECT_EQ((std::vector<int>{menu->ButtonOn->activeSelf(), menu->TiltOn->activeSelf(),
                                    menu->stearingOn->activeSelf()}),
                  c.shown);
    }
}

TEST_F(MainMenuTest, SoundAndMusicSwitchTheMixersGroupsBetweenMinusThreeAndMinusEightyDecibels) {
    struct Case {
        const char* method;
        std::vector<const char*> parameters;
        float db;
    };
    Step();
    // Each Off case comes before its On case, so both values have to be written and neither can
    // pass on the mixer's starting level. The sound switch covers two groups, Ui and Sfx, and the
    // music switch only BG.
    for (const Case& c : {Case{"SoundOf", {"Ui", "Sfx"}, -80}, Case{"SoundOn", {"Ui", "Sfx"}, -3},
                          Case{"MusicOf", {"BG"}, -80}, Case{"MusicOn", {"BG"}, -3}}) {
        SCOPED_TRACE(c.method);
        Call(c.method);
        for (const char* parameter : c.parameters) {
            float value = 0;
            ASSERT_TRUE(AudioMixer::Main()->GetFloat(parameter, value));
            EXPECT_FLOAT_EQ(value, c.db) << parameter;
        }
    }
    Call("SoundOf");
    // Goes against its name: SoundStop is false after switching sound off and true after switching
    // it on.
    EXPECT_FALSE(session->SoundStop);
    EXPECT_FALSE(menu->SOn->activeSelf());
    EXPECT_TRUE(menu->SOf->activeSelf());
    Call("SoundOn");
    EXPECT_TRUE(session->SoundStop);
    Call("MusicOf");
    EXPECT_FALSE(menu->MOn->activeSelf());
    EXPECT_TRUE(menu->MOf->activeSelf());
}

// LvlCompleteCheckNext makes the first frame skip the main panel and garage and open the track
// choice. The flag is used up and GMode goes back to 0, while the selected car is kept. The
// interstitial is requested because the profile's switch is on.
TEST_F(MainMenuTest, ComingBackFromARaceOpensTheTrackChoiceWithTheChosenCar) {
    AdProbe::Install();
    // All of this is set before the first Step, which is when the menu decides what to open.
    menu->Gdata->CharacterSelected = 2;
    menu->Gdata->PlayButtonInstertial = true;
    session->GMode = 2;
    session->LvlCompleteCheckNext = true;
    Step();
    EXPECT_TRUE(menu->TrackPanel->activeSelf());
    // The mode panel is on as well, beneath the track choice, which is why the keyboard focus is
    // checked below.
    EXPECT_TRUE(menu->ModePanal->activeSelf());
    EXPECT_FALSE(menu->PlayerSelection->activeSelf());
    EXPECT_FALSE(menu->MainPanal->activeSelf());
    EXPECT_EQ(menu->Gdata->CharacterSelected, 2);
    EXPECT_EQ(session->GMode, 0);
    EXPECT_FALSE(session->LvlCompleteCheckNext);
    EXPECT_EQ(AdProbe::calls, std::vector<std::string>{"ShowInterstitialMainMenuToLevel"});
    // The keyboard starts on the track choice, not on a panel underneath.
    Step();
    ASSERT_NE(EventSystem::current()->currentSelectedGameObject(), nullptr);
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject()->name, "Track0");
}

TEST_F(MainMenuTest, LeavingAPausedRaceForTheMenuStartsTheClockAndTheSoundAgain) {
    // Both values are static and survive a scene change, so a race left while paused hands them to
    // the menu.
    Time::timeScale = 0;
    AudioListener::pause = true;
    Step();
    EXPECT_FLOAT_EQ(Time::timeScale, 1);
    EXPECT_FALSE(AudioListener::pause);
    EXPECT_EQ(Panels(), "Everything Main");
    Call("CarBuy", 1);  // no coins: the notice must still go away
    RunSeconds(2.1f);
    EXPECT_FALSE(menu->LessMoney->activeSelf());
}

TEST_F(MainMenuTest, RaceTypesMapThroughTheSessionAndTheStoredPreference) {
    struct Case {
        int entry;
        const char* stored;
    };
    Step();
    // The entry number goes to the session as it is, while the preference stores a name: entry 2
    // gives RType 2 and "LapKnockout". A reordered list would therefore break the match between
    // the two.
    for (const Case& c : {Case{0, "Circuit"}, Case{1, "Checkpoints"}, Case{2, "LapKnockout"}, Case{3, "Elimination"},
                          Case{4, "TimeTrial"}, Case{5, "SpeedTrap"}, Case{6, "Drift"}}) {
        SCOPED_TRACE(c.entry);
        Call("RaceTypeSelect", c.entry);
        EXPECT_EQ(session->RType, c.entry);
        EXPECT_EQ(PlayerPrefs::GetString("RaceType", ""), c.stored);
        // Exactly one mark is on, so the previous choice's mark must have been cleared.
        EXPECT_EQ(On(menu->RaceTypeMarks), std::vector<int>{c.entry});
    }
    // One past the last entry and one below the first both give an empty name.
    EXPECT_EQ(MainMenueHandler::RaceTypeNameOf(7), "");
    EXPECT_EQ(MainMenueHandler::RaceTypeNameOf(-1), "");
}

TEST_F(MainMenuTest, StartingAFreeRaceTakesTheListsChoicesAndOpensTheLoadingScreen) {
    Step();
    // The position in each list is taken over unchanged as the setting: 4 gives four laps, not the
    // fourth entry's text. The three values differ so that a mix-up between lists would show.
    menu->Laps->GetComponent<Dropdown>()->SetValue(4);
    menu->AiCount->GetComponent<Dropdown>()->SetValue(6);
    menu->difficulty->GetComponent<Dropdown>()->SetValue(2);
    Call("RaceStartFreeMode");
    EXPECT_EQ(session->Laps, 4);
    EXPECT_EQ(session->AICount, 6);
    EXPECT_EQ(session->Difficulty, 2);
    // The call only requests the scene; the switch has happened once a frame has run.
    Step();
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Loading");
}

TEST_F(MainMenuTest, OutsideLinksOpenOnlyWebAddresses) {
    for (const char* key : {"privacyPolicyUrl", "moreGamesUrl", "rateUsUrl"})
        EXPECT_TRUE(MainMenueHandler::IsWebAddress(Settings::GetString(key))) << "shipped " << key;
    Application::SetHeadless(true);  // the opener is only logged
    struct Case {
        const char* address;
        bool opened;
    };
    for (const Case& c :
         {Case{"https://pitlane.example.org/privacy", true}, Case{"http://example.org", true},
          Case{"HTTPS://example.org/x", false}, Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
          Case{"https://", false}, Case{"https://example.org/a b", false}, Case{"https://example.org/\n--x", false},
          Case{"-https://example.org", false}, Case{"", false}}) {
        SCOPED_TRACE(c.address);
        // The log is emptied so that both checks below speak of this address alone.
        log.Clear();
        Settings::Set("privacyPolicyUrl", JsonValue(c.address));
        EXPECT_EQ(MainMenueHandler::OpenLink("privacyPolicyUrl"), c.opened);
        // A refused address must leave a warning and an accepted one must not; the opener's log
        // line is the exact opposite.
        EXPECT_EQ(log.Contains(LogLevel::Warning, "not an http or https address"), !c.opened);
        EXPECT_EQ(log.Contains(LogLevel::Info, std::string("OpenURL: ") + c.address), c.opened);
    }
}

TEST_F(MainMenuTest, NoticesForWhatIsNotThereYetHideAfterTwoSeconds) {
    Step();
    Call("ShowComingSoon");
    EXPECT_TRUE(menu->ComingSoon->activeSelf());
    Call("WatchVideoGetCoin");  // no ad controller in this run
    // The session notes the request even when no video can be shown.
    EXPECT_TRUE(session->WatchVideoCoin);
    EXPECT_TRUE(menu->NoVideo->activeSelf());
    // Just past two seconds, and both notices must be gone although they were opened by different
    // calls.
    RunSeconds(2.1f);
    EXPECT_FALSE(menu->ComingSoon->activeSelf());
    EXPECT_FALSE(menu->NoVideo->activeSelf());

    // With a controller present the same call reaches it once, and the notice stays hidden.
    AdProbe::Install();
    Call("WatchVideoGetCoin");
    EXPECT_EQ(AdProbe::calls, std::vector<std::string>{"ShowRewardedVideoMediation"});
    EXPECT_FALSE(menu->NoVideo->activeSelf());
}

// Four presses walk the whole way: Settings closes over the garage, the garage gives way to the
// main panel, the main panel brings up the exit question, and the last press dismisses it.
TEST_F(MainMenuTest, EscapeStepsBackFromTheTopmostPanel) {
    Step();
    Call("PressedPlayButton");
    Call("Setting");
    Step();
    float done = PressKeys({"Escape"});
    // PressKeys returns a point in game time while RunSeconds takes a duration, hence the
    // subtraction. The extra tenth leaves room for the last press to be handled.
    RunSeconds(done - Time::unscaledTime + 0.1f);
    EXPECT_EQ(Panels(), "Everything Garage");
    // Both presses are in one script, a gap apart, so each must be handled as a press of its own:
    // one leaves the garage and the next opens the exit panel.
    done = PressKeys({"Escape", "Escape"});
    RunSeconds(done - Time::unscaledTime + 0.1f);
    EXPECT_EQ(Panels(), "Everything Main ExitPanel");
    done = PressKeys({"Escape"});
    RunSeconds(done - Time::unscaledTime + 0.1f);
    EXPECT_EQ(Panels(), "Everything Main");
}

TEST_F(MainMenuTest, EachTrackCardShowsTheOutlineOfItsTrack) {
    Step();
    menu->TrackPanel->SetActive(true);  // the pictures are drawn when the choice first opens
    // Counted because the loop would pass without checking anything if no outlines were found.
    int cards = 0;
    for (TrackOutline* outline : Object::FindObjectsOfType<TrackOutline>(true)) {
        SCOPED_TRACE(outline->trackFile);
        // The cast gives null for a missing sprite as well as for one that is not a texture, and
        // the assertion catches both.
        auto* picture = dynamic_cast<Texture2D*>(outline->GetComponent<Image>()->sprite.get());
        ASSERT_NE(picture, nullptr);
        int inked = 0;
        // Adds 1 for each nearly opaque pixel, so the faint edges of the line are not counted.
        for (const Color32& pixel : picture->GetPixels32()) inked += pixel.a > 200;
        // A closed line: plenty of pixels, far from all of them.
        EXPECT_GT(inked, picture->width() * 4);
        EXPECT_LT(inked, picture->width() * picture->height() / 3);
        ++cards;
    }
    EXPECT_EQ(cards, 5);
    // A track file that cannot be found gives no picture and a warning, not a blank texture.
    EXPECT_EQ(TrackOutline::Draw("tracks/none.track.json", 64, 4, Color::white, Color::white), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Track picture"));
}

}  // namespace
