/*
 * Builds the still race, the screen and the racers that the HUD tests work on, and records the
 * interstitials requested. SetUp creates the race and the standings and lets them run one frame.
 * MakeHud must come before MakePanel or MakeText is used alone, because both attach to the canvas
 * it creates. MakeRacer then fills the standings one slot per call, and tests write state, type
 * and statistics directly.
 */
#include "HudFixture.h"

#include <algorithm>

#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"

PITLANE_DEFINE_TYPE(RecordingAds)
void RecordingAds::Reflect(TypeBuilder<RecordingAds>&) {}

// Stores the state at the moment of the request, so a later change does not alter the record.
// Without a race the entry reads StartingGrid, the same as a request made on the grid.
void RecordingAds::Note(const std::string& placement) {
    RaceManager* race = RaceManager::instance;
    requests.push_back({placement, race ? race->_raceState : RaceState::StartingGrid});
}

// Matches the whole name, such as "Pause" or "LevelFail"; a placement that was not requested gives
// 0.
int RecordingAds::Count(const std::string& placement) const {
    return static_cast<int>(
        std::count_if(requests.begin(), requests.end(), [&](const Request& r) { return r.placement == placement; }));
}

void HudTest::SetUp() {
    EngineTest::SetUp();
    RegisterType<RecordingAds>();
    GameObject* raceObject = GameObject::Create("Race");
    race = raceObject->AddComponent<RaceManager>();
    standings = GameObject::Create("Standings")->AddComponent<RankManager>();
    // Left enabled, it could re-sort the entries and overwrite the ranks that MakeRacer and the
    // tests assign.
    standings->SetEnabled(false);
    Step(1);  // the race finds no route and stays idle
}

// Writes the field itself, so nothing that normally accompanies a change of state is run; the HUD
// sees the new value when it next reads it.
void HudTest::SetState(RaceState state) { race->_raceState = state; }

void HudTest::SetType(RaceType type) { race->_raceType = type; }

// Needs the canvas from MakeHud. A panel that belongs elsewhere is reparented by the caller.
GameObject* HudTest::MakePanel(const std::string& name) {
    GameObject* panel = GameObject::Create(name);
    panel->AddComponent<RectTransform>();
    panel->transform()->SetParent(canvas->transform(), false);
    return panel;
}

Text* HudTest::MakeText(const std::string& name, GameObject* parent) {
    GameObject* object = GameObject::Create(name);
    object->AddComponent<RectTransform>();
    object->transform()->SetParent((parent ? parent : canvas)->transform(), false);
    return object->AddComponent<Text>();
}

// Returns a screen that has already run one frame. Each of the `rows` entries gets a line in three
// tables: in-race standings, starting grid and results.
RaceUI* HudTest::MakeHud(int rows) {
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    canvas->SetActive(false);  // wakes with everything assigned
    ui = canvas->AddComponent<RaceUI>();
    ui->startingGridPanel = MakePanel("StartingGridPanel");
    ui->racePanel = MakePanel("RacePanel");
    ui->pausePanel = MakePanel("PausePanel");
    ui->failRacePanel = MakePanel("FailRacePanel");
    ui->raceCompletePanel = MakePanel("RaceCompletePanel");
    ui->replayPanel = MakePanel("ReplayPanel");
    GameObject* racePanel = ui->racePanel;
    RacingUI& r = ui->racingUI;
    r.rank = MakeText("Rank", racePanel);
    r.lap = MakeText("Lap", racePanel);
    r.currentLapTime = MakeText("Current", racePanel);
    r.previousLapTime = MakeText("Previous", racePanel);
    r.bestLapTime = MakeText("Best", racePanel);
    r.totalTime = MakeText("Total", racePanel);
    r.countdown = MakeText("Countdown", racePanel);
    r.raceInfo = MakeText("RaceInfo", racePanel);
    r.finishedText = MakeText("Finished", racePanel);
    r.wrongwayText = MakeText("WrongWay", racePanel);
    r.FinishScreenPos = MakeText("FinishScreenPos", ui->raceCompletePanel);
    ui->failTitle = MakeText("FailTitle", ui->failRacePanel);
    ui->failReason = MakeText("FailReason", ui->failRacePanel);
    GameObject* standingsColumn = MakePanel("Standings");
    // MakePanel has put the column directly below the canvas; moving it makes it show and hide
    // with the race panel.
    standingsColumn->transform()->SetParent(racePanel->transform(), false);
    for (int i = 0; i < rows; ++i) {
        GameObject* row = MakePanel("Row" + std::to_string(i + 1));
        row->transform()->SetParent(standingsColumn->transform(), false);
        // In-race rows have just position and name. The other three fields stay empty, so the
        // screen has to cope with unassigned texts.
        r.inRaceStandings.push_back({MakeText("Position", row), MakeText("Name", row), {}, {}, {}});
        RacerInfoUI grid{MakeText("GridPosition"), MakeText("GridName"), MakeText("GridVehicle"), {}, {}};
        ui->startingGrid.push_back(grid);
        RacerInfoUI result{MakeText("ResultPosition"), MakeText("ResultName"), MakeText("ResultVehicle"),
                           MakeText("ResultBest"), MakeText("ResultTotal")};
        ui->raceResults.push_back(result);
    }
    ui->rewardTexts = {MakeText("Currency"), MakeText("Vehicle"), MakeText("Track")};
    // Without the fade a test sees the panels and texts from the first frame.
    ui->fadeOnStart = false;
    canvas->SetActive(true);
    Step(1);
    return ui;
}

// The count before the call sets everything: the third racer finds two listed, takes rank 3 and
// slot 2, and raises both totals to 3. The slot is indexed, not added, so racerRanks must already
// be long enough.
Statistics* HudTest::MakeRacer(const std::string& name, bool isPlayer) {
    GameObject* object = GameObject::Create(name);
    if (isPlayer) object->tag = "Player";
    Statistics* stats = object->AddComponent<Statistics>();
    stats->SetEnabled(false);  // the tests write its fields
    stats->racerDetails.racerName = name;
    stats->racerDetails.vehicleName = name + "'s car";
    stats->rank = static_cast<int>(racers.size()) + 1;
    standings->racerRanks[racers.size()].racer = object;
    racers.push_back(stats);
    standings->totalRacers = standings->currentRacers = static_cast<int>(racers.size());
    return stats;
}
