/*
 * Checks how a gameplay scene picks its track and car from the session and the profile. Make
 * builds the session, the profile, switched-off tracks and cars, and the handler that refers to
 * them; one Step then lets the handler do its start-up work. Active turns the resulting on and off
 * states into lists of indices, which the tests compare with the expected choice.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "shell/GameData.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"
#include "support/EngineTest.h"

namespace {

class GamePlayHandlerTest : public EngineTest {
protected:
    struct Setup {
        int track = 0;
        int mode = 0;
        int selected = 0;
        int trackObjects = 5;
        int cars = 3;
    };

    // The handler is added to a switched-off object and that object is switched on last, so the
    // handler first becomes active with its track list, car list and profile filled in. The
    // session and profile are also complete by then.
    GamePlayHandler* Make(const Setup& s) {
        session = GameObject::Create("Session")->AddComponent<GameManager>();
        session->track = s.track;
        session->GMode = s.mode;
        // 7 and 1 are chosen to differ from what a fresh session would be expected to hold: the
        // first must turn up in LevelNum, and the second must be reset to 0 by the handler.
        session->LevelSelected = 7;
        session->Fail = 1;
        GameObject* profileObject = GameObject::Create("Profile");
        profile = profileObject->AddComponent<GameData>();
        profile->CharacterSelected = s.selected;
        // Make runs several times in one test, and the pointers from the previous round belong to
        // a destroyed scene.
        tracks.clear();
        cars.clear();
        for (int k = 0; k < s.trackObjects; ++k) tracks.push_back(Inactive("Track" + std::to_string(k)));
        for (int k = 0; k < s.cars; ++k) cars.push_back(Inactive("Car" + std::to_string(k)));
        GameObject* object = GameObject::Create("GamePlayHandler");
        object->SetActive(false);
        auto* handler = object->AddComponent<GamePlayHandler>();
        for (GameObject* t : tracks) handler->Tracks.push_back(t);
        for (GameObject* c : cars) handler->Player.push_back(c);
        handler->Gdata = profile;
        object->SetActive(true);
        return handler;
    }

    static GameObject* Inactive(const std::string& name) {
        GameObject* object = GameObject::Create(name);
        object->SetActive(false);
        return object;
    }

    // Gives the positions of the objects that are on, so {2} means only the third one is and an
    // empty list means none.
    static std::vector<int> Active(const std::vector<GameObject*>& objects) {
        std::vector<int> on;
        for (size_t k = 0; k < objects.size(); ++k)
            if (objects[k]->activeSelf()) on.push_back(static_cast<int>(k));
        return on;
    }

    GameManager* session = nullptr;
    GameData* profile = nullptr;
    std::vector<GameObject*> tracks, cars;
};

TEST_F(GamePlayHandlerTest, StartTurnsOnTheChosenTrackAndCarAndSetsTheSession) {
    // Starts at half speed so that the check for 1 below proves the handler sets the time scale.
    Time::timeScale = 0.5f;
    GamePlayHandler* handler = Make({.track = 2, .mode = 1, .selected = 1});
    EXPECT_EQ(GamePlayHandler::Instance.get(), handler);
    Step();
    EXPECT_EQ(Active(tracks), std::vector<int>{2});
    EXPECT_EQ(Active(cars), std::vector<int>{1});
    EXPECT_FLOAT_EQ(Time::timeScale, 1);
    EXPECT_EQ(session->Fail, 0);
    EXPECT_TRUE(session->GamePlayToMainManu);
    EXPECT_EQ(handler->LevelNum, 7);

    handler->DeActivatePlayer();
    EXPECT_TRUE(Active(cars).empty());
    // Turns the same chosen car on again within the call, with no frame in between.
    handler->ActivatFunctionsCalling();
    EXPECT_EQ(Active(cars), std::vector<int>{1});
}

TEST_F(GamePlayHandlerTest, OutOfRangeChoicesActivateNothingAndNeverCrash) {
    struct Case {
        const char* what;
        Setup setup;
        std::vector<int> tracksOn, carsOn;
        bool warns;
    };
    // With five track objects, 4 is the last valid choice, while 5 and -1 select nothing and stay
    // silent. Track 3 with only two objects is a choice the list cannot serve, so it warns. A car
    // outside the three in the list warns too, but mode 3 takes none and is silent.
    const Case cases[] = {
        {"last track", {.track = 4}, {4}, {0}, false},
        {"track 5", {.track = 5}, {}, {0}, false},
        {"negative track", {.track = -1}, {}, {0}, false},
        {"track missing from a short list", {.track = 3, .trackObjects = 2}, {}, {0}, true},
        {"mode 3 takes no car", {.mode = 3, .selected = 1}, {0}, {}, false},
        {"car beyond the garage", {.selected = 9}, {0}, {}, true},
        {"negative car", {.selected = -1}, {0}, {}, true},
    };
    for (const Case& c : cases) {
        log.Clear();
        // Each case is a fresh gameplay scene with a fresh session.
        World::Get().DestroyScene(World::Get().activeScene());
        // Both static references are cleared by hand, since a handler that finds another one in
        // charge does not replace it, as the last test shows.
        GameManager::Instance = nullptr;
        GamePlayHandler::Instance = nullptr;
        Make(c.setup);
        Step();
        EXPECT_EQ(Active(tracks), c.tracksOn) << c.what;
        EXPECT_EQ(Active(cars), c.carsOn) << c.what;
        // Only the presence of a warning is compared, not how many there are.
        EXPECT_EQ(log.Count(LogLevel::Warning) > 0, c.warns) << c.what;
    }
}

TEST_F(GamePlayHandlerTest, ASecondControllerLeavesTheFirstInCharge) {
    GamePlayHandler* first = Make({});
    GameObject* other = GameObject::Create("Second");
    // Added to an object that is already on, with no lists filled in: the first handler must stay
    // in place regardless.
    other->AddComponent<GamePlayHandler>();
    EXPECT_EQ(GamePlayHandler::Instance.get(), first);
}

}  // namespace
