/*
 * Plays the "GamePlay" scene in steps of a fiftieth of a second and checks how its levels are set
 * up, won, lost and paid. A test loads the scene, writes the mode and level into the GameManager,
 * and only then steps, since the first step opens the chosen level. Play carries a whole race this
 * way: it puts the player's car under the race AI, steps until a result panel opens, and gathers
 * an Outcome from the panels, the timer, the result tables and the saved profile. The other tests
 * stop earlier and look at the scene's objects directly.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "levels/LevelCourse.h"
#include "levels/LevelStarter.h"
#include "levels/PoseManager.h"
#include "levels/TimeHandler.h"
#include "levels/UIManager.h"
#include "levels/finalposition.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/TextMesh.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/storage/PlayerPrefs.h"
#include "shell/GameData.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"
#include "support/EngineTest.h"

// The shipped "GamePlay" scene: its three level modes as a player meets them.
namespace {

class ShippedLevelsTest : public EngineTest {
protected:
    static constexpr float kFrame = 1.0f / 50.0f;

    // The defaults mean "nothing happened". Play returns them untouched when the scene, car,
    // course or UI is missing, so won and failed both false reads as a race without a verdict.
    struct Outcome {
        bool won = false;
        bool failed = false;
        float timeLeft = 0;
        // Stays -1 when the saved profile holds no coins entry, which keeps "nothing saved" apart
        // from a saved balance of 0.
        int savedCoins = -1;
        std::string verdictAt;                // the elapsed-time text at the verdict
        std::vector<std::string> rivalTimes;  // "name time" of the rivals that crossed the finish
        int place = 0;                        // the player's placement in the result table; 0 without one
        std::string winner;                   // who is first in the result table
        int respawns = 0;                     // of the player's car by its AI driver
    };

    // Loads the level, lets the race AI drive the player's car, and plays until a panel opens.
    Outcome Play(int mode, int level, float after = 0) {
        Outcome outcome;
        // Each level plays the same whichever was played before it: the AI drivers draw their manners from
        // the random generator and wander with the game clock.
        Time::Reset();
        Random::InitState(1);
        // An ASSERT cannot be used in a function that returns a value, so a failed load is only
        // recorded here and the null checks below end the play.
        EXPECT_TRUE(SceneManager::LoadSceneNow("GamePlay"));
        GameManager* session = GameManager::Instance;
        GamePlayHandler* gameplay = GamePlayHandler::Instance;
        if (!session || !gameplay) return outcome;
        // Written after the load, when the scene's GameManager is there, and before the first
        // Step, which opens the level.
        session->GMode = mode;
        session->LevelSelected = level;
        GameObject* car = gameplay->SelectedPlayer();
        if (!car) return outcome;
        LevelCourse* course = LevelCourse::DriveWithAI(car, AiDifficulty::Hard);
        if (!course) return outcome;
        Step(1, kFrame);
        UIManager* ui = UIManager::Instance;
        TimeHandler* timer = TimeHandler::Instance;
        if (!ui || !timer) return outcome;
        // Up to 400 game seconds, about 20,000 frames. A race still undecided by then leaves both
        // won and failed false.
        for (float t = 0; t < 400; t += kFrame) {
            Step(1, kFrame);
            if (ui->CompletePanal->activeSelf() || ui->LevelFail->activeSelf() || ui->TimesUP->activeSelf()) break;
        }
        // The verdict, clock and respawns are read before the extra frames below, so nothing that
        // happens in those frames can alter them.
        outcome.won = ui->CompletePanal->activeSelf();
        outcome.failed = ui->LevelFail->activeSelf() || ui->TimesUP->activeSelf();
        outcome.timeLeft = timer->timeLeft;
        outcome.verdictAt = timer->time;
        outcome.respawns = course->respawns;
        // Lets the race run on so that rivals behind the player can still finish and get a time.
        // With after = 60 this is about 3,000 more frames.
        for (float t = 0; t < after; t += kFrame) Step(1, kFrame);
        // The four-row table: names and times are parallel, row by row. A row that is empty or
        // named "sham" is not counted as a rival.
        if (auto* finish = Object::FindObjectOfType<finalposition>()) {
            const Text* names[] = {finish->position1name, finish->position2name, finish->position3name,
                                   finish->position4name};
            const Text* times[] = {finish->time1, finish->time2, finish->time3, finish->time4};
            outcome.place = finish->plpos;
            outcome.winner = finish->position1name->text;
            for (int r = 0; r < 4; ++r)
                if (names[r]->text != "sham" && !names[r]->text.empty())
                    outcome.rivalTimes.push_back(names[r]->text + " " + times[r]->text);
        }
        // The lap race's table, one child per racer with the player named "YOU". It is read
        // second, so its place and winner replace those taken above when both tables exist.
        if (GameObject* rows = GameObject::Find("Rows")) {
            for (size_t k = 0; k < rows->transform()->childCount(); ++k) {
                Transform* row = rows->transform()->GetChild(k);
                // Expects the row to have a child of this name with a Text on it; nothing here
                // checks for a missing one. The Position text must also start with a number for
                // stoi.
                auto text = [row](const char* child) {
                    return row->Find(child)->gameObject()->GetComponent<Text>()->text;
                };
                if (text("Name") == "YOU") outcome.place = std::stoi(text("Position"));
                if (text("Position") == "1") outcome.winner = text("Name");
                if (text("Name") != "YOU") outcome.rivalTimes.push_back(text("Name") + " " + text("TotalTime"));
            }
        }
        // Read from the stored preferences, not from the GameManager, so a payment that was never
        // saved does not count.
        const std::string saved = PlayerPrefs::GetString("GameData");
        const size_t at = saved.find("\"Coins\":");
        // The key with its quotes and colon is 8 characters long, so the number starts at at + 8.
        // stoi stops at the first character that is not a digit: "Coins":1000,... gives 1000.
        if (at != std::string::npos) outcome.savedCoins = std::stoi(saved.substr(at + 8));
        return outcome;
    }
};

TEST_F(ShippedLevelsTest, EveryModeHasItsLevelsWithLimitsStartsAndPieces) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay"));
    GamePlayHandler* gameplay = GamePlayHandler::Instance;
    ASSERT_NE(gameplay, nullptr);
    EXPECT_EQ(gameplay->levelmode1.size(), 10u);
    EXPECT_EQ(gameplay->levelmode2.size(), 5u);
    EXPECT_EQ(gameplay->levelmode3.size(), 5u);
    for (const LevelMode1& level : gameplay->levelmode1) {
        EXPECT_GT(level.time, 0);
        EXPECT_TRUE(level.PlayerPos);
        EXPECT_EQ(level.AICarPos.size(), 3u);
        // These two stop the test before the loop below would follow a missing group or child.
        ASSERT_TRUE(level.AICars);
        ASSERT_EQ(level.AICars->childCount(), 3u);
        // The order counts as well as the tags: child 0 must carry tag "1". The label test below
        // relies on the same pairing of rival number and child.
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(level.AICars->GetChild(k)->gameObject()->tag, std::to_string(k + 1))
                << "rivals are tagged 1 to 3";
        EXPECT_FALSE(level.Envoirment.empty());
    }
    for (const LevelMode2& level : gameplay->levelmode2) {
        EXPECT_GT(level.time, 0);
        EXPECT_TRUE(level.PlayerPos);
        EXPECT_FALSE(level.Envoirment.empty());
    }
    for (const LevelMode3& level : gameplay->levelmode3) {
        EXPECT_GT(level.time, 0);
        EXPECT_TRUE(level.PlayerPos);
        EXPECT_FALSE(level.Envoirment.empty());
    }
}

TEST_F(ShippedLevelsTest, TheChosenLevelOpensOnItsTrackAndItsEnvironmentCanBeSwitchedOff) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay"));
    GameManager::Instance->GMode = 1;
    // Levels count from 0, and mode 1 reads levelmode2, so this choice is levelmode2[2], whose
    // root object is named "Level2".
    GameManager::Instance->LevelSelected = 2;
    Step(1, kFrame);
    GamePlayHandler* gameplay = GamePlayHandler::Instance;
    GameObject* root = Object::FindObjectOfType<LevelStarter>()->CurrentLevel();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->activeSelf());
    EXPECT_EQ(root->name, "Level2");
    int activeTracks = 0;
    // Each active track adds 1, so the sum shows both that a track is on and that no second one
    // is.
    for (const Ref<GameObject>& track : gameplay->Tracks) activeTracks += track->activeSelf();
    EXPECT_EQ(activeTracks, 1);
    EXPECT_EQ(GameManager::Instance->AICount + 1, 3) << "the level's AI cars are counted by the lap line";
    const Ref<GameObject>& pieces = gameplay->levelmode2[2].Envoirment.front();
    EXPECT_TRUE(pieces->activeInHierarchy());
    gameplay->DeActivatFunctionsCalling();
    // Looks at the object's own switch, so turning off only a parent would not pass. The player's
    // car must go off in the same call.
    EXPECT_FALSE(pieces->activeSelf());
    EXPECT_FALSE(gameplay->SelectedPlayer()->activeSelf());
}

TEST_F(ShippedLevelsTest, FirstLevelOfEveryModeIsWonAndPaid) {
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        // Clears what an earlier mode saved, so the coins found after the race can only come from
        // this one.
        PlayerPrefs::DeleteAll();
        // A GameManager left from an earlier pass may still hold its coins in memory, so the
        // balance is taken anew for each mode. Before the first load there may be no instance,
        // which counts as 0.
        const int before = GameManager::Instance ? GameManager::Instance->StoreData->Coins : 0;
        const Outcome outcome = Play(mode, 0);
        EXPECT_TRUE(outcome.won);
        EXPECT_FALSE(outcome.failed);
        EXPECT_GT(outcome.timeLeft, 0);
        EXPECT_EQ(outcome.savedCoins, before + 1000) << "level 0 pays 1000 coins into the saved profile";
    }
}

TEST_F(ShippedLevelsTest, TheLivePositionAndTheFourRowTableShowOnlyInTheLevelsThatFillThem) {
    // The live position, and the four-row table of the sprint levels' lines.
    const struct {
        // Mode 0 has the table without the live position; modes 1 and 2 have it the other way
        // round.
        int mode;
        bool position;
        bool table;
    } cases[] = {{0, false, true}, {1, true, false}, {2, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay"));
        GameManager::Instance->GMode = c.mode;
        GameManager::Instance->LevelSelected = 0;
        Step(1, kFrame);
        ASSERT_TRUE(UIManager::Instance->PlayerPosition);
        EXPECT_EQ(UIManager::Instance->PlayerPosition->gameObject()->activeInHierarchy(), c.position);
        EXPECT_EQ(Object::FindObjectOfType<LevelStarter>()->resultTable->activeSelf(), c.table);
    }
}

TEST_F(ShippedLevelsTest, PlacementLabelsStandOverTheirRacersFacingTheCamera) {
    // The same start as in Play, but this race is stopped at the first checkpoint and not at a
    // verdict.
    Time::Reset();
    Random::InitState(1);
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay"));
    GameManager::Instance->GMode = 0;
    GameManager::Instance->LevelSelected = 0;
    GameObject* car = GamePlayHandler::Instance->SelectedPlayer();
    ASSERT_NE(LevelCourse::DriveWithAI(car, AiDifficulty::Hard), nullptr);
    PoseManager* pose = PoseManager::Instance;
    ASSERT_NE(pose, nullptr);
    ASSERT_TRUE(pose->PlayerText);
    // Until the first checkpoint, when everybody has a placement.
    auto placed = [pose] {
        // True once all four texts are filled. The checks below depend on it, because substr(1)
        // throws on an empty text.
        if (pose->PlayerText->text.empty()) return false;
        for (int rival = 1; rival <= 3; ++rival)
            if (pose->CarText(rival)->text.empty()) return false;
        return true;
    };
    // Gives up after 3,000 frames, which is 60 game seconds; the assertion below then reports that
    // the checkpoint was not reached.
    for (int frame = 0; frame < 50 * 60 && !placed(); ++frame) Step(1, kFrame);
    ASSERT_TRUE(placed()) << "the player and the rivals crossed the first checkpoint";
    Step(1, kFrame);

    const Transform* camera = Camera::main()->transform();
    struct Case {
        std::string who;
        TextMesh* label;
        Transform* racer;
    };
    const Ref<Transform>& rivals = GamePlayHandler::Instance->levelmode1[0].AICars;
    std::vector<Case> cases = {{"player", pose->PlayerText, car->transform()}};
    // Rival numbers start at 1 and children at 0, so rival 2 is paired with child 1.
    for (int rival = 1; rival <= 3; ++rival)
        cases.push_back(
            {"rival " + std::to_string(rival), pose->CarText(rival), rivals->GetChild(static_cast<size_t>(rival - 1))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        EXPECT_TRUE(c.label->enabled() && c.label->gameObject()->activeInHierarchy());
        // Skips the one-digit placement, which depends on how the race went: "2/ 4" leaves "/ 4".
        // The 4 is the player and three rivals.
        EXPECT_EQ(c.label->text.substr(1), "/ 4");
        const Vector3 above = c.label->transform()->position() - c.racer->position();
        // Only the height may differ: x and z must match the racer's to within 0.01.
        EXPECT_NEAR(above.x, 0, 0.01f);
        EXPECT_NEAR(above.z, 0, 0.01f);
        EXPECT_GT(above.y, 1.5f) << "over the car's roof";
        // The label takes on the camera's own rotation, so it is compared with that and not with
        // the direction towards the camera.
        EXPECT_LT(Quaternion::Angle(c.label->transform()->rotation(), camera->rotation()), 0.5f);
    }
    // Labels of another level's rivals stay with their cars, off the road.
    EXPECT_FALSE(pose->CarText(4)->gameObject()->activeInHierarchy());
    // A number that has no label gives null, while rival 4 above has a label that is merely
    // inactive.
    EXPECT_EQ(pose->CarText(43), nullptr);

    // A rival taken off the road takes its label with it; the player's hides with the player's car.
    GameObject* first = rivals->GetChild(0)->gameObject();
    first->SetActive(false);
    car->SetActive(false);
    Step(1, kFrame);
    EXPECT_FALSE(pose->CarText(1)->gameObject()->activeInHierarchy());
    // The two kinds of label hide differently: a rival's goes inactive in the hierarchy, while the
    // player's text component is disabled.
    EXPECT_FALSE(pose->PlayerText->enabled());
}

// Every level of a mode with the player's car under the race AI: the first is won, and the last levels are
// hard enough that the AI loses at least one of the second half. Prints who won each, the time left and the
// rivals' times.
class ShippedLevelModeTest : public ShippedLevelsTest, public ::testing::WithParamInterface<int> {};

TEST_P(ShippedLevelModeTest, FirstLevelIsWonAndALateOneIsLost) {
    const int mode = GetParam();
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay"));
    GamePlayHandler* gameplay = GamePlayHandler::Instance;
    ASSERT_NE(gameplay, nullptr);
    // The three level lists have different element types, so only their sizes are brought together
    // here.
    const size_t levels = mode == 0   ? gameplay->levelmode1.size()
                          : mode == 1 ? gameplay->levelmode2.size()
                                      : gameplay->levelmode3.size();
    ASSERT_GE(levels, 5u);
    // Won: the complete panel, and first place where there are rivals (a lap race always ends on it).
    auto won = [mode](const Outcome& o) { return o.won && (mode == 2 || o.place == 1); };
    int lateLosses = 0;
    for (size_t level = 0; level < levels; ++level) {
        // The 60 extra seconds are for the report: they give slower rivals time to finish and show
        // up in rivalTimes.
        const Outcome o = Play(mode, static_cast<int>(level), 60);
        std::string rivals;
        for (const std::string& rival : o.rivalTimes) rivals += (rivals.empty() ? "" : ", ") + rival;
        // "complete" or "failed" is the panel that opened, "won" or "lost" the stricter test
        // above. A sprint finished in second place prints as complete and lost.
        std::printf(
            "mode %d level %zu: %s, first %s, player %s at %s (place %d), %.1f s left, respawns %d; rivals: %s\n", mode,
            level, o.won ? "complete" : "failed", o.winner.empty() ? "-" : o.winner.c_str(), won(o) ? "won" : "lost",
            o.verdictAt.c_str(), o.place, o.timeLeft > 900 ? 0.0f : o.timeLeft, o.respawns,
            rivals.empty() ? "-" : rivals.c_str());
        EXPECT_TRUE(o.won || o.failed) << "level " << level << " came to no verdict";
        if (level == 0) {
            EXPECT_TRUE(won(o)) << "the first level is won";
        }
        // Integer division sets where the second half starts: 10 levels give indices 5 to 9, and 5
        // levels give 2 to 4.
        if (level >= levels / 2 && !won(o)) ++lateLosses;
    }
    EXPECT_GE(lateLosses, 1) << "a late level is lost";
}

// Each mode becomes a test of its own, so one mode's failure does not keep the others from
// running.
INSTANTIATE_TEST_SUITE_P(Modes, ShippedLevelModeTest, ::testing::Values(0, 1, 2));

}  // namespace
