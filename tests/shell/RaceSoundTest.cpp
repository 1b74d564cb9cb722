/*
 * Loads the shipped race scene and checks that the racers' engines and skidding wheels have clips
 * and can be heard. It measures the player's engine pitch on the grid, hands the car to the AI and
 * compares again at speed. Finally it searches the whole log for audio complaints.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "shell/GamePlayHandler.h"
#include "support/EngineTest.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/Wheels.h"

namespace {

class RaceSoundTest : public EngineTest {};

// Searching backwards from position 0 can match only at the very start, which makes this a prefix
// test.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST_F(RaceSoundTest, EveryCarInTheRaceSceneIsHeardAndThePlayersEngineRevsWithItsSpeed) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(1);
    ASSERT_NE(GamePlayHandler::Instance.get(), nullptr);
    GameObject* player = GamePlayHandler::Instance->SelectedPlayer();
    ASSERT_NE(player, nullptr);
    auto* car = player->GetComponent<Car_Controller>();
    ASSERT_NE(car, nullptr);
    ASSERT_TRUE(car->engineAudioSource);
    ASSERT_TRUE(car->engineAudioSource->clip);
    EXPECT_TRUE(StartsWith(car->engineAudioSource->clip->name(), "synth/Engine"));
    EXPECT_TRUE(car->engineAudioSource->isPlaying());
    // Taken before the race starts, as the base for the comparison at speed.
    const float idlePitch = car->engineAudioSource->pitch;

    int racers = 0;
    for (Statistics* stats : Object::FindObjectsOfType<Statistics>()) {
        ++racers;
        Ref<AudioSource> engine;
        // A racer may have either controller. With neither, the reference stays empty and the
        // assertion below names the racer.
        if (auto* c = stats->GetComponent<Car_Controller>()) engine = c->engineAudioSource;
        if (auto* b = stats->GetComponent<Motorbike_Controller>()) engine = b->engineAudioSource;
        ASSERT_TRUE(engine) << stats->racerDetails.racerName;
        EXPECT_TRUE(engine->isPlaying()) << stats->racerDetails.racerName;
        int skidding = 0;
        for (Wheels* wheel : stats->GetComponentsInChildren<Wheels>()) {
            // Wheels without a skid source are passed over, but at least one per racer must have
            // it.
            if (!wheel->skidAudioSource) continue;
            ++skidding;
            ASSERT_TRUE(wheel->skidAudioSource->clip) << stats->racerDetails.racerName;
            EXPECT_EQ(wheel->skidAudioSource->clip->name(), "synth/TyreSkid") << "on the asphalt of the grid";
        }
        EXPECT_GE(skidding, 1) << stats->racerDetails.racerName << ": the driven wheels are heard sliding";
    }
    EXPECT_GE(racers, 2);

    // The AI drives the player's car once the race is on.
    player->GetComponent<Statistics>()->AIMode();
    // Must outlast the wait before the start and still leave time to pass 40; the flag checked
    // next shows that the race is under way.
    RunSeconds(14);
    ASSERT_TRUE(RaceManager::instance && RaceManager::instance->raceStarted);
    EXPECT_GT(car->currentSpeed, 40);
    EXPECT_GT(car->engineAudioSource->pitch, idlePitch + 0.2f) << "the engine note rises with the speed in the gear";
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.text.find("mixer group"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("null audio clip"), std::string::npos) << line.text;
    }
}

}  // namespace
