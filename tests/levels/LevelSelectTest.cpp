/*
 * Runs the level-select panel from its shipped scene file, first on its own beside a session and
 * then inside the main menu. Pressing a tab sets the mode and the list of level buttons; pressing
 * a level writes mode and level into the session and requests the loading scene, which goes on to
 * the level scene. A requested load takes effect when the engine is stepped, so tests step before
 * they look at the active scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "levels/LevelSelect.h"
#include "levels/LevelStarter.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/system/Settings.h"
#include "platform/ui/Button.h"
#include "shell/GameManager.h"
#include "shell/LoadingHandler.h"
#include "support/EngineTest.h"

namespace {

class LevelSelectTest : public EngineTest {
protected:
    // The shipped level-select panel beside a session, as the menu holds it.
    void SetUp() override {
        EngineTest::SetUp();
        session = GameObject::Create("Session")->AddComponent<GameManager>();
        std::string error;
        GameObject* shipped = SceneFile::Template("levels/LevelSelect", error);
        ASSERT_NE(shipped, nullptr) << error;
        // Tests work on a copy of the loaded template. A fatal failure in SetUp keeps gtest from
        // running the test body, so the bodies may use panel and select unchecked.
        panel = Object::Instantiate(shipped);
        select = panel->GetComponent<LevelSelect>();
        ASSERT_NE(select, nullptr);
        Step();
    }

    void Press(const std::string& path) {
        // The path is relative to the panel and must lead to a Button; nothing here checks for a
        // missing one.
        panel->transform()->Find(path)->gameObject()->GetComponent<Button>()->Press();
    }

    std::vector<int> ShownLevels() const {
        std::vector<int> shown;
        Transform* levels = panel->transform()->Find("Levels");
        // The child's place under Levels is taken as the level index, counted from 0.
        for (size_t k = 0; k < levels->childCount(); ++k)
            if (levels->GetChild(k)->gameObject()->activeSelf()) shown.push_back(static_cast<int>(k));
        return shown;
    }

    GameManager* session = nullptr;
    GameObject* panel = nullptr;
    LevelSelect* select = nullptr;
};

TEST_F(LevelSelectTest, EachModeListsItsLevelsAllOpen) {
    // The ten-level mode comes last, so buttons hidden for the five-level modes must come back.
    struct Case {
        const char* tab;
        int levels;
        const char* title;
    } cases[] = {{"Modes/Mode2", 5, "LAP RACES"}, {"Modes/Mode3", 5, "TIME ATTACK"}, {"Modes/Mode1", 10, "CAREER"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        Press(c.tab);
        EXPECT_EQ(ShownLevels().size(), static_cast<size_t>(c.levels));
        EXPECT_EQ(select->title->text, c.title);
        for (int level : ShownLevels()) EXPECT_TRUE(select->IsUnlocked(level));
    }
}

// A level comes through the loading screen like a free race, and the screen leads to the level scene.
TEST_F(LevelSelectTest, ChoosingALevelOpensItInTheLevelSceneThroughTheLoadingScreen) {
    // Cuts the loading screen to a second, which the 1.5 s below outlast.
    Settings::Set("loadingSeconds", JsonValue(1));
    Press("Modes/Mode2");
    Press("Levels/Level3");
    // Both numbers count from 0: tab Mode2 is mode 1 and button Level3 is level 2.
    EXPECT_EQ(session->GMode, 1);
    EXPECT_EQ(session->LevelSelected, 2);
    Step();
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Loading");
    RunSeconds(1.5f);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "GamePlay");
    EXPECT_TRUE(LoadingHandler::nextScene.empty()) << "the next loading screen leads to the race scene again";
    auto* starter = Object::FindObjectOfType<LevelStarter>();
    ASSERT_NE(starter, nullptr);
    Step();
    ASSERT_NE(starter->CurrentLevel(), nullptr);
    EXPECT_EQ(starter->CurrentLevel()->transform()->parent()->gameObject()->name, "Mode2");
    EXPECT_TRUE(starter->CurrentLevel()->activeSelf());
}

TEST_F(LevelSelectTest, ALevelTheModeDoesNotHaveIsRefused) {
    Press("Modes/Mode3");
    // Called directly, since the panel shows five buttons in this mode, for levels 0 to 4.
    select->Play(7);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "game mode 2 has no level 7"));
    EXPECT_FALSE(SceneManager::HasPendingLoad());
    Press("Back");
    EXPECT_FALSE(panel->activeSelf());
}

}  // namespace

namespace {

class MenuLevelSelectTest : public EngineTest {};

TEST_F(MenuLevelSelectTest, TheMenusLevelModeButtonsOpenTheLevelSelectOnTheirMode) {
    struct Case {
        const char* button;
        int mode;
        size_t levels;
    } cases[] = {{"Mode1", 0, 10}, {"Mode2", 1, 5}, {"Mode3", 2, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(SceneManager::LoadSceneNow("MainManu"));
        Step();
        // The panel starts hidden, so the search has to include inactive objects.
        auto* select = Object::FindObjectOfType<LevelSelect>(true);
        ASSERT_NE(select, nullptr);
        EXPECT_FALSE(select->gameObject()->activeSelf());
        Transform* modesAt = select->transform()->parent()->Find("Everything/Modes");
        ASSERT_NE(modesAt, nullptr);
        GameObject* modes = modesAt->gameObject();
        // The objects holding the button are switched on by hand, as the test does not go through
        // the menu to reach them.
        modes->transform()->parent()->gameObject()->SetActive(true);
        Transform* button = modes->transform()->Find(c.button);
        ASSERT_NE(button, nullptr);
        modes->SetActive(true);
        button->gameObject()->GetComponent<Button>()->Press();
        // activeInHierarchy also needs the ancestors on, so a panel opened under a hidden parent
        // would not pass.
        EXPECT_TRUE(select->gameObject()->activeInHierarchy());
        EXPECT_EQ(select->mode, c.mode);
        EXPECT_EQ(static_cast<size_t>(select->LevelCount()), c.levels);
    }
}

}  // namespace
