/*
 * Checks the triggers along the track that decide places, laps and the outcome: position triggers,
 * the checkpoint, the finish line and the lap line. Tests hand colliders to OnTriggerEnter in a
 * chosen order instead of driving cars through, so the crossing order is exact and no frame passes
 * between crossings. The triggers count crossings, write places into rows and labels, and pass a
 * verdict on to the level's panels. A panel may open after a delay, which is why tests run on for
 * a moment before checking it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "levels/LapCheck.h"
#include "levels/LevelFixture.h"
#include "levels/PoseManager.h"
#include "levels/PostionCheck.h"
#include "levels/PostionCheckStart.h"
#include "levels/StartPositionCheck.h"
#include "levels/checkpoint.h"
#include "levels/finalposition.h"
#include "platform/render/TextMesh.h"

namespace {

class LevelTriggersTest : public LevelFixture {
protected:
    // The table tests call Prepare again before each of their cases, so it does not rely on being
    // run once.
    void SetUp() override {
        LevelFixture::SetUp();
        Prepare();
    }

    // A fresh level with the player, three rivals and the pose display.
    void Prepare() {
        // The rivals list holds pointers into the old world and must be emptied with it; Build
        // replaces the fixture's own.
        World::Get().Clear();
        rivals.clear();
        Build({});
        // Rivals carry their number as the tag, not AICars, so the start trigger ignores them;
        // tests that need AI cars make their own.
        for (int k = 1; k <= 3; ++k) rivals.push_back(Racer("Rival" + std::to_string(k), std::to_string(k)));
        GameObject* poseObject = GameObject::Create("Pose");
        pose = poseObject->AddComponent<PoseManager>();
        pose->pposition = WorldLabel("pposition");
        pose->PlayerText3 = WorldLabel("PlayerText3");
        pose->Car2Text = WorldLabel("Car2Text");
        pose->Car41Text = WorldLabel("Car41Text");
        pose->Car3Text = WorldLabel("Car3Text");
    }

    // A placement label in the world, as the pose display's labels are.
    static TextMesh* WorldLabel(const std::string& name) { return GameObject::Create(name)->AddComponent<TextMesh>(); }

    // The four-row table of a line, as "name|vehicle|time" per row.
    template <class Line>
    static std::vector<std::string> Rows(const Line* line) {
        // Works on any line type with these member names, which checkpoint and finalposition
        // share. An unfilled row reads "||".
        const Text* names[] = {line->position1name, line->position2name, line->position3name, line->position4name};
        const Text* vehicles[] = {line->vehiclename1, line->vehiclename2, line->vehiclename3, line->vehiclename4};
        const Text* times[] = {line->time1, line->time2, line->time3, line->time4};
        std::vector<std::string> rows;
        for (int r = 0; r < 4; ++r) rows.push_back(names[r]->text + "|" + vehicles[r]->text + "|" + times[r]->text);
        return rows;
    }

    template <class Line>
    Line* MakeLine(const std::string& name) {
        GameObject* object = GameObject::Create(name);
        object->AddComponent<BoxCollider>();
        Line* line = object->AddComponent<Line>();
        // The references are set before the step below, so the line's first frame finds them in
        // place.
        line->uIManager = ui;
        line->position1name = Label("n1"), line->position2name = Label("n2"), line->position3name = Label("n3"),
        line->position4name = Label("n4");
        line->vehiclename1 = Label("v1"), line->vehiclename2 = Label("v2"), line->vehiclename3 = Label("v3"),
        line->vehiclename4 = Label("v4");
        line->time1 = Label("t1"), line->time2 = Label("t2"), line->time3 = Label("t3"), line->time4 = Label("t4");
        Step();
        return line;
    }

    // Crossings by racer: 0 the player, 1 to 3 the rivals.
    template <class Line>
    void Cross(Line* line, const std::vector<int>& racers) {
        for (int racer : racers) {
            // Rivals are stored from 0, so racer 2 is rivals[1].
            GameObject* car = racer == 0 ? player : rivals[racer - 1];
            line->OnTriggerEnter(BodyOf(car));
        }
    }

    std::vector<GameObject*> rivals;
    PoseManager* pose = nullptr;
};

TEST_F(LevelTriggersTest, PositionTriggerCountsAICarsBeforeThePlayerAndSwitchesOff) {
    session->AICount = 3;
    GameObject* object = GameObject::Create("Pos");
    auto* trigger = object->AddComponent<PostionCheck>();
    GameObject* a = Racer("A", "AICars");
    GameObject* b = Racer("B", "AICars");
    GameObject* c = Racer("C", "AICars");
    // Two AI cars pass first, so the player is placed 2 + 1 = 3. The untagged cone in between must
    // not count. The 5 in the text is AICount 3 + 2.
    trigger->OnTriggerEnter(BodyOf(a));
    trigger->OnTriggerEnter(BodyOf(b));
    trigger->OnTriggerEnter(GameObject::Create("Cone")->AddComponent<BoxCollider>());
    trigger->OnTriggerEnter(BodyOf(player));
    EXPECT_EQ(ui->PlayerPosition->text, "3/ 5");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "pos3"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "POS AI=2"));
    EXPECT_FALSE(object->activeSelf());
    // Switched off, it hears nothing more; switched on again, it counts from 0.
    EXPECT_EQ(trigger->pos, 3);
    object->SetActive(true);
    EXPECT_EQ(trigger->pos, 0);
    trigger->OnTriggerEnter(BodyOf(c));
    trigger->OnTriggerEnter(BodyOf(player));
    EXPECT_EQ(ui->PlayerPosition->text, "2/ 5");
}

TEST_F(LevelTriggersTest, StartTriggerFiresOnceUntilArmedAgain) {
    GameObject* markers = GameObject::Create("WayPoint");
    std::vector<GameObject*> marker;
    for (int k = 0; k < 3; ++k) {
        marker.push_back(Panel("Marker" + std::to_string(k), markers));
    }
    auto* start = GameObject::Create("Start")->AddComponent<StartPositionCheck>();
    start->WayPoint = markers;
    GameObject* hide = GameObject::Create("Check");
    auto* arm = GameObject::Create("Arm")->AddComponent<PostionCheckStart>();
    arm->Check = hide;
    GameObject* ai = Racer("AI", "AICars");

    start->OnTriggerEnter(BodyOf(rivals[0]));
    EXPECT_FALSE(marker[0]->activeSelf()) << "a rival tagged 1 is not an AI car of the lap races";
    start->OnTriggerEnter(BodyOf(ai));
    for (GameObject* m : marker) EXPECT_TRUE(m->activeSelf());
    // Hidden again by hand: a second firing would light them, and the player's crossing that
    // follows must not.
    for (GameObject* m : marker) m->SetActive(false);
    start->OnTriggerEnter(BodyOf(player));
    EXPECT_FALSE(marker[1]->activeSelf()) << "it fired once";
    // Nothing here links this trigger to the start trigger, yet the player's crossing lets that
    // one fire again, besides hiding Check.
    arm->OnTriggerEnter(BodyOf(player));
    EXPECT_FALSE(hide->activeSelf());
    start->OnTriggerEnter(BodyOf(player));
    EXPECT_TRUE(marker[1]->activeSelf());
}

TEST_F(LevelTriggersTest, CheckpointHandsOutPlacementsInCrossingOrder) {
    // Rows fill in crossing order, and the lap text counts the player's crossings. Whoever takes
    // fourth place on a second crossing is removed, and if it is the player, the level fails. In
    // {0, 1, 3, 0} the player's second crossing is the fourth, so it goes out at 2/3. In {1, 2, 3,
    // 0, 1, 2} the player is fourth on a first crossing and stays; rivals 1 and 2 cross again
    // after fourth place is taken, so they stay too.
    struct Case {
        const char* name;
        std::vector<int> crossings;
        std::vector<std::string> rows;
        std::string lap;
        std::vector<int> removed;  // 0 the player, k rival k
        bool failed;
    };
    const std::vector<Case> cases = {
        {"player first", {0}, {"sham|14p4|00:00", "||", "||", "||"}, "1/3", {}, false},
        {"rival 2 fourth on its second crossing",
         {2, 1, 3, 2},
         {"max|4p10|00:00", "lee|4p10|00:00", " jak|4p10|00:00", "max|4p10|00:00"},
         "",
         {2},
         false},
        {"player fourth on the second crossing fails",
         {0, 1, 3, 0},
         {"sham|14p4|00:00", "lee|4p10|00:00", " jak|4p10|00:00", "sham|14p4|00:00"},
         "2/3",
         {0},
         true},
        {"the sixth crossing changes nothing",
         {1, 2, 3, 0, 1, 2},
         {"lee|4p10|00:00", "max|4p10|00:00", " jak|4p10|00:00", "sham|14p4|00:00"},
         "1/3",
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare();
        session->Controll = 1;
        auto* line = MakeLine<checkpoint>("Checkpoint");
        line->lappl = Label("lappl");
        Cross(line, c.crossings);
        EXPECT_EQ(Rows(line), c.rows);
        EXPECT_EQ(line->lappl->text, c.lap);
        for (int k = 0; k <= 3; ++k) {
            GameObject* car = k == 0 ? player : rivals[k - 1];
            const bool removed = std::find(c.removed.begin(), c.removed.end(), k) != c.removed.end();
            EXPECT_EQ(car->activeSelf(), !removed) << "racer " << k;
        }
        // The failed panel opens after 0.1 s, so an earlier look would miss it.
        RunSeconds(0.15f);
        EXPECT_EQ(failed->activeSelf(), c.failed);
        EXPECT_FALSE(complete->activeSelf());
    }
}

TEST_F(LevelTriggersTest, CheckpointWritesPlacementLabels) {
    auto* line = MakeLine<checkpoint>("Checkpoint");
    // The crossings give places 1 to 5 in turn: rival 2 takes 2 and then 3, rival 3 takes 4 and
    // then 5. The table ends at row four, so rival 3's name stands there while its label moves on
    // to 5.
    Cross(line, {0, 2, 2, 3, 3});
    EXPECT_EQ(pose->pposition->text, "1/ 4");
    EXPECT_EQ(pose->PlayerText3->text, "1/ 4");
    EXPECT_EQ(pose->Car2Text->text, "3/ 4") << "labels show the racer's latest placement";
    EXPECT_EQ(pose->Car41Text->text, "3/ 4") << "label 41 is rival 2's too";
    EXPECT_EQ(pose->Car3Text->text, "5/ 4") << "the fifth crossing gets its labels only";
    EXPECT_EQ(line->position4name->text, "jak");
}

TEST_F(LevelTriggersTest, FinishLineDecidesAtThePlayersFirstCrossing) {
    // The player's first crossing decides: with nobody ahead it wins, otherwise it fails. A
    // rival's crossing just fills a row, as rival 1 does after the win.
    struct Case {
        const char* name;
        std::vector<int> crossings;
        std::vector<std::string> rows;
        bool won;
    };
    const std::vector<Case> cases = {
        {"player first wins", {0, 1}, {"sham|13p2|00:00", "lee|4p10|00:00", "||", "||"}, true},
        {"rival 1 first fails", {1, 0}, {"lee|4p10|00:00", "sham|13p2|00:00", "||", "||"}, false},
        {"rival 3 third is jak with a blank",
         {2, 1, 3, 0},
         {"max|4p10|00:00", "lee|4p10|00:00", " jak|4p10|00:00", "sham|13p2|00:00"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare();
        session->Controll = 2;
        auto* line = MakeLine<finalposition>("Finish");
        Cross(line, c.crossings);
        EXPECT_EQ(Rows(line), c.rows);
        RunSeconds(0.15f);
        EXPECT_EQ(complete->activeSelf(), c.won);
        EXPECT_EQ(failed->activeSelf(), !c.won);
        EXPECT_EQ(profile->Coins, 100 + (c.won ? 1000 : 500));
        for (GameObject* rival : rivals) EXPECT_TRUE(rival->activeSelf()) << "rivals stay on the road";
    }
}

// Adds a lap race to the level: a lap line, six position triggers under one parent, AI cars with
// name tags, and a template for result rows. MakeLapLine goes first in a test; DriveLap then has
// to come before a crossing by the player that should count as a lap.
class LapCheckTest : public LevelTriggersTest {
protected:
    void MakeLapLine(int laps, int aiCars) {
        // Both session values are stored one lower than meant: laps 2 gives Laps 1 and still shows
        // "0 / 2", and one AI car gives AICount 0, which with the player makes a field of AICount
        // + 2 = 2.
        session->Laps = laps - 1;
        session->AICount = aiCars - 1;
        calPos = GameObject::Create("CalPos");
        for (int k = 0; k < 6; ++k) {
            GameObject* trigger = Panel("Pos" + std::to_string(k), calPos);
            trigger->AddComponent<PostionCheck>();
        }
        cam = GameObject::Create("Cam");
        rowsParent = GameObject::Create("Rows");
        rowTemplate = GameObject::Create("RowTemplate");
        // RowTexts finds these children by name in the finished rows, so the names must match
        // exactly, the blank in "Best Lap" included.
        for (const char* child : {"Position", "Name", "TotalTime", "Best Lap"}) {
            GameObject* text = GameObject::Create(child);
            text->AddComponent<Text>();
            text->transform()->SetParent(rowTemplate->transform(), false);
        }
        rowTemplate->SetActive(false);
        GameObject* object = GameObject::Create("LapLine");
        lapLine = object->AddComponent<LapCheck>();
        lapLine->LapText = Label("LapText");
        lapLine->CalPos = calPos;
        lapLine->Cam = cam;
        lapLine->PlayersDataParent = rowsParent->transform();
        lapLine->PlayersDataPrefab = rowTemplate;
        for (int k = 0; k < aiCars; ++k) {
            GameObject* car = Racer("AI" + std::to_string(k), "AICars");
            // The text at Canvas/Tag/Name is what a result row shows for an AI car: "AI 1" turns
            // up in the row "2 AI 1 1".
            GameObject* canvas = GameObject::Create("Canvas");
            canvas->transform()->SetParent(car->transform(), false);
            GameObject* tag = GameObject::Create("Tag");
            tag->transform()->SetParent(canvas->transform(), false);
            GameObject* name = GameObject::Create("Name");
            name->AddComponent<Text>()->text = "AI " + std::to_string(k + 1);
            name->transform()->SetParent(tag->transform(), false);
            aiCarsList.push_back(car);
        }
        Step();
    }

    // Every position trigger passed, as a lap of the player does.
    void DriveLap() {
        // Switching the triggers off by hand stands in for the player's pass, which turns a
        // position trigger off.
        for (size_t k = 0; k < calPos->transform()->childCount(); ++k)
            calPos->transform()->GetChild(k)->gameObject()->SetActive(false);
    }

    std::vector<std::string> RowTexts() const {
        std::vector<std::string> rows;
        for (size_t k = 0; k < rowsParent->transform()->childCount(); ++k) {
            Transform* row = rowsParent->transform()->GetChild(k);
            auto text = [row](const char* child) { return row->Find(child)->gameObject()->GetComponent<Text>()->text; };
            rows.push_back(text("Position") + " " + text("Name") + " " + text("Best Lap"));
        }
        return rows;
    }

    GameObject *calPos = nullptr, *cam = nullptr, *rowsParent = nullptr, *rowTemplate = nullptr;
    LapCheck* lapLine = nullptr;
    std::vector<GameObject*> aiCarsList;
};

TEST_F(LapCheckTest, TwoLapsCountThreeCrossingsAndOpenTheCompletePanelLater) {
    MakeLapLine(2, 1);
    EXPECT_EQ(lapLine->LapText->text, "0 / 2");
    std::vector<std::string> shown;
    // The first crossing starts the race and shows 0 laps done, so two laps take three crossings.
    // Player and AI car make a field of two, so one round of the loop completes one cycle.
    for (int crossing = 0; crossing < 3; ++crossing) {
        DriveLap();
        lapLine->OnTriggerEnter(BodyOf(player));
        lapLine->OnTriggerEnter(BodyOf(aiCarsList[0]));
        shown.push_back(lapLine->LapText->text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"0 / 2", "1 / 2", "2 / 2"}));
    EXPECT_FALSE(cam->activeSelf());
    EXPECT_FALSE(complete->activeSelf());
    // Right after the deciding crossing the panel is still closed; it has to be open within these
    // 2.1 s.
    RunSeconds(2.1f);
    EXPECT_TRUE(complete->activeSelf());
    EXPECT_FALSE(player->activeSelf());
    EXPECT_EQ(profile->Coins, 1100) << "a won lap race pays as any won level";
    // The deciding cycle made the result rows in crossing order; the AI car left the road.
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"1 YOU 1", "2 AI 1 1"}));
    EXPECT_FALSE(aiCarsList[0]->activeSelf());
}

TEST_F(LapCheckTest, CrossingWithAPositionTriggerStillOnCountsNoLap) {
    MakeLapLine(3, 2);
    DriveLap();
    lapLine->OnTriggerEnter(BodyOf(player));
    // lap counts accepted crossings, so it stands one above the laps shown: 1 here, while the text
    // says "0 / 3".
    EXPECT_EQ(lapLine->lap, 1);
    // The crossing switched the first half back on: the next crossing is not a lap.
    EXPECT_TRUE(calPos->transform()->GetChild(0)->gameObject()->activeSelf());
    EXPECT_FALSE(calPos->transform()->GetChild(3)->gameObject()->activeSelf());
    lapLine->OnTriggerEnter(BodyOf(player));
    EXPECT_EQ(lapLine->lap, 1);
    EXPECT_EQ(lapLine->check, 0);
    EXPECT_EQ(lapLine->LapText->text, "0 / 3");
    // Three racers: the third crossing of the cycle completes it and switches on the rest from index 1.
    lapLine->OnTriggerEnter(BodyOf(aiCarsList[0]));
    // The refused crossing still counts towards the cycle: two by the player and one by an AI car
    // make three, and pos starts over at 0.
    EXPECT_EQ(lapLine->pos, 0);
    for (int k = 1; k < 6; ++k) EXPECT_TRUE(calPos->transform()->GetChild(k)->gameObject()->activeSelf()) << k;
    EXPECT_FALSE(lapLine->FinalFlag);
}

}  // namespace
