/*
 * Builds by hand a level just complete enough for the level code to run: a session, a saved
 * profile, a gameplay controller with one car, and the panels and labels that the UI writes to.
 * Build creates the session and profile before the components that refer to them, wires the
 * references, then steps the engine once so that start-up code meets a wired scene. Tests then
 * call the UI and trigger methods themselves and read the outcome through the pointers kept here.
 * Those pointers are null until Build has run, and a second Build replaces them all.
 */
#pragma once

#include <string>
#include <vector>

#include "levels/TimeHandler.h"
#include "levels/UIManager.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Text.h"
#include "shell/GameData.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"
#include "shell/PersistentDataManager.h"
#include "support/EngineTest.h"

// A career level without a track: the session, the profile with its store, a gameplay controller holding the
// player's car and one layout per mode, and the level's panels and timer, all as the scene would wire them.
class LevelFixture : public EngineTest {
protected:
    // The position text shows aiCount + 2 as the field, so the default 3 gives "1/ 5".
    struct Options {
        int mode = 0;
        int level = 0;
        float timeLimit = 90;
        int aiCount = 3;  // five racers
    };

    void Build(const Options& o) {
        // Tests call Build several times in a row, so the store is emptied first; coins saved by
        // the previous case would otherwise still be found there.
        PlayerPrefs::DeleteAll();
        GameObject* sessionObject = GameObject::Create("Session");
        session = sessionObject->AddComponent<GameManager>();
        session->GMode = o.mode;
        session->LevelSelected = o.level;
        session->AICount = o.aiCount;
        profile = GameObject::Create("Profile")->AddComponent<GameData>();
        profile->Coins = 100;
        store = sessionObject->AddComponent<PersistentDataManager>();
        store->gameData = profile;

        player = Racer("PlayerCar", "Player");
        GameObject* gameplayObject = GameObject::Create("GamePlayHandler");
        gameplay = gameplayObject->AddComponent<GamePlayHandler>();
        gameplay->Player.push_back(player);
        gameplay->Gdata = profile;
        // The lists are indexed by level, so they need level + 1 entries: level 3 pushes four, and
        // the last one gets the limit. All three modes are filled alike, so a test can vary the
        // mode freely.
        for (int k = 0; k <= o.level; ++k) {
            gameplay->levelmode1.push_back({});
            gameplay->levelmode2.push_back({});
            gameplay->levelmode3.push_back({});
        }
        gameplay->levelmode1[o.level].time = o.timeLimit;
        gameplay->levelmode2[o.level].time = o.timeLimit;
        gameplay->levelmode3[o.level].time = o.timeLimit;

        GameObject* uiObject = GameObject::Create("Level UI");
        complete = Panel("CompletePanal", uiObject);
        next = Panel("Next", complete);
        // Panel hands out switched-off objects; Next has to start on, or a test could not tell
        // that completing a last level hid it.
        next->SetActive(true);
        timesUp = Panel("TimesUP", uiObject);
        failed = Panel("LevelFail", uiObject);
        pause = Panel("PausePanal", uiObject);
        results = Panel("Results", uiObject);
        ui = uiObject->AddComponent<UIManager>();
        ui->CompletePanal = complete;
        ui->TimesUP = timesUp;
        ui->LevelFail = failed;
        ui->PausePanal = pause;
        ui->results = results;
        ui->ERW = Label("ERW");
        ui->ERL = Label("ERL");
        ui->TotalW = Label("TotalW");
        ui->TotalL = Label("TotalL");
        ui->PlayerPosition = Label("PlayerPosition");
        ui->Gdata = profile;
        timer = uiObject->AddComponent<TimeHandler>();
        timer->Showtime = Label("Showtime");
        // One frame passes here, so the timer has already lost 1/60 s when Build returns.
        Step();
        player->SetActive(true);
    }

    // A racer with its tag on the car's object and the collider that touches triggers on a child, as the
    // shipped cars have it.
    static GameObject* Racer(const std::string& name, const std::string& tag) {
        GameObject* car = GameObject::Create(name);
        car->tag = tag;
        GameObject* body = GameObject::Create("Body");
        body->transform()->SetParent(car->transform(), false);
        body->AddComponent<BoxCollider>();
        return car;
    }
    static Collider* BodyOf(GameObject* car) {
        // Works on cars made by Racer, since the child is found by its name and not checked for
        // null. The tag sits on the parent, so code handed this collider must look there.
        return car->transform()->Find("Body")->gameObject()->GetComponent<BoxCollider>();
    }

    static GameObject* Panel(const std::string& name, GameObject* parent) {
        GameObject* panel = GameObject::Create(name);
        panel->transform()->SetParent(parent->transform(), false);
        panel->SetActive(false);
        return panel;
    }
    static Text* Label(const std::string& name) { return GameObject::Create(name)->AddComponent<Text>(); }

    GameManager* session = nullptr;
    GameData* profile = nullptr;
    PersistentDataManager* store = nullptr;
    GamePlayHandler* gameplay = nullptr;
    GameObject* player = nullptr;
    UIManager* ui = nullptr;
    TimeHandler* timer = nullptr;
    GameObject *complete = nullptr, *next = nullptr, *timesUp = nullptr, *failed = nullptr, *pause = nullptr,
               *results = nullptr;
};
