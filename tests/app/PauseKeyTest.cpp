#include <gtest/gtest.h>

#include <string>

#include "platform/app/Engine.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Text.h"
#include "race/RaceManager.h"
#include "support/EngineTest.h"

namespace {

class PauseKeyTest : public EngineTest {
protected:
    // Presses `key` now and releases it soon after; scripts run on unscaled time, which a pause leaves
    // running.
    void Tap(const std::string& key) {
        const std::string at = std::to_string(Time::unscaledTime);
        std::string error;
        // A key still held from a tap before goes up first.
        std::optional<InputScript> script = InputScript::Parse(
            R"({"events": [{"t": )" + at + R"(, "key": ")" + key + R"(", "down": false}, {"t": )" + at +
                R"(, "key": ")" + key + R"(", "down": true}, {"t": )" + std::to_string(Time::unscaledTime + 0.05f) +
                R"(, "key": ")" + key + R"(", "down": false}]})",
            "tap.json", error);
        ASSERT_TRUE(script) << error;
        Input::PlayScript(std::move(*script));
        Step(1, kFrame);
    }
    static constexpr float kFrame = 1.0f / 50.0f;
};

// On the shipped race scene, as a player at the keyboard: Escape pauses the race and Escape again resumes
// it; neither quits. The pause screen shows while paused; F10 quits.
TEST_F(PauseKeyTest, EscapePausesAndResumesTheShippedRace) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(9, kFrame);
    RaceManager* race = RaceManager::instance;
    ASSERT_NE(race, nullptr);
    ASSERT_TRUE(race->raceStarted);
    ASSERT_EQ(race->_raceState, RaceState::Racing);

    Tap("Escape");
    EXPECT_EQ(race->_raceState, RaceState::Paused);
    EXPECT_EQ(Time::timeScale, 0);
    const double pausedAt = Time::time;
    Step(20, kFrame);
    EXPECT_EQ(Time::time, pausedAt) << "the race clock holds while paused";
    EXPECT_EQ(race->_raceState, RaceState::Paused) << "holding the key does not toggle it again";
    GameObject* pauseTitle = GameObject::Find("Canvas/PausePanel/Box/Title");
    ASSERT_NE(pauseTitle, nullptr);
    EXPECT_TRUE(pauseTitle->activeInHierarchy());
    EXPECT_EQ(pauseTitle->GetComponent<Text>()->text, "PAUSED");

    Tap("Escape");
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_EQ(Time::timeScale, 1);
    Step(5, kFrame);
    EXPECT_GT(Time::time, pausedAt);
    EXPECT_FALSE(Engine::quitRequested()) << "Escape never quits";
    EXPECT_FALSE(pauseTitle->activeInHierarchy());

    Tap("F10");
    EXPECT_TRUE(Engine::quitRequested());
}

}  // namespace
