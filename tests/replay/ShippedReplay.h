#pragma once

#include <functional>
#include <string>

#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/storage/PlayerPrefs.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"
#include "support/EngineTest.h"

// Races on the shipped gameplay scene ("GamePlay2": tracks under "Tracks", cars under "Cars"), played
// one physics step per frame so steps can be counted.
class ShippedReplayTest : public EngineTest {
protected:
    static constexpr float kFrame = 0.02f;

    // `type` empty for a circuit; otherwise the stored race type, as the menu leaves it. `beforeFirstFrame` runs
    // on the loaded scene before anything in it has started.
    RaceManager* StartRace(int track, int laps, int opponents, const std::string& type = "",
                           const std::function<void()>& beforeFirstFrame = {}) {
        if (!type.empty()) PlayerPrefs::SetString("RaceType", type);
        EXPECT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
        GameManager* session = GameManager::Instance;
        EXPECT_NE(session, nullptr);
        if (!session) return nullptr;
        session->GMode = 0;
        session->track = track;
        session->RType = type.empty() ? 0 : -1;
        session->Laps = laps - 1;
        session->AICount = opponents - 1;
        session->Difficulty = 2;
        // Race types beyond the menu's four come from the stored preference, which a track reads only when asked.
        if (GamePlayHandler* handler = GamePlayHandler::Instance; handler && !type.empty())
            if (track < static_cast<int>(handler->Tracks.size()) && handler->Tracks[track])
                if (auto* race = handler->Tracks[track]->GetComponent<RaceManager>()) race->loadRacePreferences = true;
        if (beforeFirstFrame) beforeFirstFrame();
        for (int frame = 0; frame < 100 && !RaceManager::instance; ++frame) Step(1, kFrame);
        return RaceManager::instance;
    }

    template <class Done>
    bool RunUntil(float seconds, Done done) {
        for (float t = 0; t < seconds; t += kFrame) {
            Step(1, kFrame);
            if (done()) return true;
        }
        return false;
    }

    static Statistics* PlayerStats(RaceManager* race) {
        GameObject* player = race ? race->playerCar.get() : nullptr;
        return player ? player->GetComponent<Statistics>() : nullptr;
    }
};
