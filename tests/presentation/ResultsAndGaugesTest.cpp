/*
 * Fills the standings, starting grid, results, drift display and gauges from racers whose fields
 * are set by hand, and compares the texts, colours and visible rows. Racers are made in the order
 * in which they are expected to rank, and the race state then decides which table the next frames
 * write. Vehicle controllers are added to the player but kept disabled, so a test can dictate the
 * speed and gear that the HUD reads. Several cases prefill a text to prove that it was left alone.
 * The last test checks how the control setting picks a mobile controller while the HUD is being
 * built.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "HudFixture.h"
#include "platform/carphysics/CarPhysics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "race/DriftPointController.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "shell/GameManager.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

namespace {

// --- standings ----------------------------------------------------------------------------

TEST_F(HudTest, StandingsShowTheFirstRacersOfAsManyRowsAsThereAreWithThePlayerInItsColour) {
    // Four rows for six racers, so the table has to stop at its own length and leave out "Di" and
    // "Ed".
    MakeHud(4);
    for (const char* name : {"Ada", "Bo", "You", "Cy", "Di", "Ed"}) MakeRacer(name, std::string(name) == "You");
    SetState(RaceState::Racing);
    // Called once the racers exist, as the number of rows to show depends on them. The frames
    // after it fill in the names and colours.
    ui->RefreshInRaceStandings();
    Step(2);
    const std::vector<RacerInfoUI>& rows = ui->racingUI.inRaceStandings;
    const char* names[] = {"Ada", "Bo", "You", "Cy"};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i].position->transform()->parent()->gameObject()->activeSelf());
        EXPECT_EQ(rows[i].name->text, names[i]);
        // The player was made third, so the row at index 2 takes the player's colour and the
        // others the normal one, for both name and position.
        const Color expected = i == 2 ? ui->racingUI.playerColor : ui->racingUI.normalColor;
        EXPECT_EQ(rows[i].name->color, expected) << names[i];
        EXPECT_EQ(rows[i].position->color, expected) << names[i];
    }
}

TEST_F(HudTest, ARaceAloneShowsNoStandingsRows) {
    MakeHud(4);
    // The player is the one racer here, and even the player's own row has to stay hidden and
    // without a name.
    MakeRacer("You", true);
    ui->RefreshInRaceStandings();
    SetState(RaceState::Racing);
    Step(2);
    for (const RacerInfoUI& row : ui->racingUI.inRaceStandings) {
        EXPECT_FALSE(row.position->transform()->parent()->gameObject()->activeSelf());
        EXPECT_EQ(row.name->text, "");
    }
}

TEST_F(HudTest, ASpeedTrapRaceNamesEachRacerWithItsSpeedRecord) {
    MakeHud(2);
    MakeRacer("You", true);
    MakeRacer("Ada");
    // Index 1 is Ada, the second racer made. The record is put on the ranking entry, which is
    // where the standings read it from.
    standings->racerRanks[1].speedRecord = 88.5f;
    SetType(RaceType::SpeedTrap);
    SetState(RaceState::Racing);
    Step(2);
    // The number is written without padding: 88.5 keeps its one decimal, and a record of 0 reads
    // "0" and not "0.0".
    EXPECT_EQ(ui->racingUI.inRaceStandings[1].name->text, "Ada [88.5 mph]");
    EXPECT_EQ(ui->racingUI.inRaceStandings[0].name->text, "You [0 mph]");
}

TEST_F(HudTest, TheStartingGridFollowsTheSpawnOrderAndHoldsThePlayersCar) {
    MakeHud(2);
    Statistics* player = MakeRacer("You", true);
    MakeRacer("Ada");
    // A third racer for two rows: filling the grid must end at the last row and not run past it.
    MakeRacer("Bo");  // beyond the grid's rows
    SetState(RaceState::StartingGrid);
    Step(2);
    EXPECT_EQ(ui->startingGrid[0].name->text, "You");
    EXPECT_EQ(ui->startingGrid[1].position->text, "2");
    EXPECT_EQ(ui->startingGrid[1].vehicleName->text, "Ada's car");
    (void)player;
}

// --- results ------------------------------------------------------------------------------

TEST_F(HudTest, ResultsShowFinishedRunningAndKnockedOutRacers) {
    MakeHud(4);
    Statistics* player = MakeRacer("You", true);
    Statistics* running = MakeRacer("Ada");
    Statistics* out = MakeRacer("Bo");
    Statistics* outAfterFinish = MakeRacer("Cy");
    player->finishedRace = true;
    player->totalRaceTime = "03:10:20";
    player->bestLapTime = "01:01:01";
    out->knockedOut = true;
    // Both flags are set on purpose, to show that being knocked out outranks having finished: the
    // row reads "Knocked Out" although a total time is stored.
    outAfterFinish->finishedRace = outAfterFinish->knockedOut = true;
    outAfterFinish->totalRaceTime = "03:30:00";
    (void)running;
    SetState(RaceState::Complete);
    Step(2);
    // Expected texts by row. Racers without a best lap show the placeholder, whether they are
    // still running or out.
    struct Row {
        const char* position;
        const char* name;
        const char* total;
        const char* best;
    } expected[] = {{"1", "You", "03:10:20", "01:01:01"},
                    {"2", "Ada", "Running...", "--:--:--"},
                    {"3", "Bo", "Knocked Out", "--:--:--"},
                    {"4", "Cy", "Knocked Out", "--:--:--"}};
    for (size_t i = 0; i < 4; ++i) {
        const RacerInfoUI& row = ui->raceResults[i];
        EXPECT_EQ(row.position->text, expected[i].position);
        EXPECT_EQ(row.name->text, expected[i].name);
        EXPECT_EQ(row.totalTime->text, expected[i].total) << expected[i].name;
        EXPECT_EQ(row.bestLapTime->text, expected[i].best);
        EXPECT_EQ(row.vehicleName->text, std::string(expected[i].name) + "'s car");
    }
    EXPECT_EQ(ui->racingUI.FinishScreenPos->text, "1st");

    // Neither the state nor the panels change here. One more frame has to replace "Running..."
    // with the time, so the table is rewritten while the results are open.
    running->finishedRace = true;  // the table fills in as opponents finish
    running->totalRaceTime = "03:12:00";
    Step(1);
    EXPECT_EQ(ui->raceResults[1].totalTime->text, "03:12:00");
}

TEST_F(HudTest, ResultRowsPastTheLastRacerAreHiddenWhereEachRowHasItsOwnContainer) {
    MakeHud(3);
    for (RacerInfoUI& row : ui->raceResults) {
        // The row's text is moved into a container of its own, which gives the HUD something it
        // can hide without touching other rows.
        GameObject* container = MakePanel("ResultRow");
        row.position->transform()->SetParent(container->transform(), false);
    }
    MakeRacer("You", true);
    MakeRacer("Ada");
    SetState(RaceState::Complete);
    Step(2);
    EXPECT_TRUE(ui->raceResults[1].position->gameObject()->activeInHierarchy());
    // Checked through the hierarchy because it is the container that is switched off, not the text
    // itself.
    EXPECT_FALSE(ui->raceResults[2].position->gameObject()->activeInHierarchy());
    // The other side of the rule: hiding a parent shared by several rows would take visible ones
    // with it, so the canvas has to stay on.
    EXPECT_TRUE(canvas->activeSelf()) << "rows sharing a parent leave it alone";
}

// A finishing rank and the text it should leave on the finish screen.
struct Place {
    int rank;
    const char* shown;
};

class FinishingPlace : public HudTest, public ::testing::WithParamInterface<Place> {};

TEST_P(FinishingPlace, TakesItsSuffixOrLeavesTheTextAsItWas) {
    MakeHud(1);
    Statistics* player = MakeRacer("You", true);
    player->rank = GetParam().rank;
    // Prefilled so that a rank without a suffix can be told from one that clears the text: it must
    // still read "as it was".
    ui->racingUI.FinishScreenPos->text = "as it was";
    SetState(RaceState::Complete);
    Step(2);
    EXPECT_EQ(ui->racingUI.FinishScreenPos->text, GetParam().shown);
}

// Ranks 7 and 0 lie beyond either end of the places that get a suffix, and both leave the text
// untouched.
INSTANTIATE_TEST_SUITE_P(Ranks, FinishingPlace,
                         ::testing::Values(Place{1, "1st"}, Place{2, "2nd"}, Place{3, "3rd"}, Place{4, "4th"},
                                           Place{6, "6th"}, Place{7, "as it was"}, Place{0, "as it was"}));

// Calls build on each other: each fills one line and passes empty strings for the others. The
// first amount must still be there after the third call.
TEST_F(HudTest, RewardLinesFillOneByOneAndEmptyArgumentsLeaveThemAlone) {
    MakeHud();
    ui->SetRewardText("1,500", "", "");
    ui->SetRewardText("", "Car_Titan", "");
    EXPECT_EQ(ui->rewardTexts.rewardCurrency->text, "1,500");
    EXPECT_EQ(ui->rewardTexts.rewardVehicle->text, "You Unlocked : Car_Titan");
    EXPECT_EQ(ui->rewardTexts.rewardTrack->text, "");
    ui->SetRewardText("", "", "Track3");
    EXPECT_EQ(ui->rewardTexts.rewardTrack->text, "You Unlocked : Track3");
    EXPECT_EQ(ui->rewardTexts.rewardCurrency->text, "1,500");
}

// --- drift --------------------------------------------------------------------------------

struct Medal {
    // A rank and the medal images that should be switched on for it. Exactly one is on in each row
    // of the table.
    int rank;
    bool gold, silver, bronze;
};

class DriftMedals : public HudTest, public ::testing::WithParamInterface<Medal> {};

TEST_P(DriftMedals, ShowTheMedalOfTheRank) {
    MakeHud();
    DriftResults& d = ui->driftResults;
    d.totalPoints = MakeText("TotalPoints");
    d.driftRaceTime = MakeText("DriftTime");
    d.bestDrift = MakeText("BestDrift");
    d.longestDrift = MakeText("LongestDrift");
    // The medals only have to be objects that can be switched on and off, so an image on a spare
    // text object will do.
    d.gold = MakeText("Gold")->gameObject()->AddComponent<Image>();
    d.silver = MakeText("Silver")->gameObject()->AddComponent<Image>();
    d.bronze = MakeText("Bronze")->gameObject()->AddComponent<Image>();
    Statistics* player = MakeRacer("You", true);
    auto* scorer = player->gameObject()->AddComponent<DriftPointController>();
    // Large enough to need a thousands separator: 12345 reads "12,345". The longest drift is
    // rounded to two decimals, from 3.456 to 3.46.
    scorer->totalDriftPoints = 12345;
    scorer->bestDrift = 4321;
    scorer->longestDrift = 3.456f;
    player->totalRaceTime = "01:00:00";
    player->rank = GetParam().rank;
    SetType(RaceType::Drift);
    SetState(RaceState::Complete);
    Step(2);
    EXPECT_EQ(d.totalPoints->text, "Total Points : 12,345");
    EXPECT_EQ(d.driftRaceTime->text, "Time : 01:00:00");
    EXPECT_EQ(d.bestDrift->text, "Best Drift : 4,321 pts");
    EXPECT_EQ(d.longestDrift->text, "Longest Drift : 3.46 s");
    EXPECT_EQ(d.gold->gameObject()->activeSelf(), GetParam().gold);
    EXPECT_EQ(d.silver->gameObject()->activeSelf(), GetParam().silver);
    EXPECT_EQ(d.bronze->gameObject()->activeSelf(), GetParam().bronze);
}

// Rank 5 still gets bronze, so third place is not a cut-off and a drift race ends with a medal
// even for later places.
INSTANTIATE_TEST_SUITE_P(Ranks, DriftMedals,
                         ::testing::Values(Medal{1, true, false, false}, Medal{2, false, true, false},
                                           Medal{3, false, false, true}, Medal{5, false, false, true}));

TEST_F(HudTest, TheDriftHudShowsPointsAndAMultiplierOfTwoOrMore) {
    MakeHud();
    DriftingUI& d = ui->driftUI;
    d.totalDriftPoints = MakeText("Total");
    d.currentDriftPoints = MakeText("Current");
    d.driftMultiplier = MakeText("Multiplier");
    Statistics* player = MakeRacer("You", true);
    auto* scorer = player->gameObject()->AddComponent<DriftPointController>();
    SetType(RaceType::Drift);
    SetState(RaceState::Racing);
    scorer->totalDriftPoints = 2500;
    // A multiplier of 1 changes nothing and is not shown. The current points are blank as well
    // while no drift is being scored.
    scorer->driftMultiplier = 1;
    Step(2);
    EXPECT_EQ(d.totalDriftPoints->text, "2,500 Pts");
    EXPECT_EQ(d.currentDriftPoints->text, "");
    EXPECT_EQ(d.driftMultiplier->text, "");
    // Two is the lowest multiplier that is shown. The same frame brings up the running points with
    // a plus sign.
    scorer->driftMultiplier = 2;
    scorer->currentDriftPoints = 740;
    Step(1);
    EXPECT_EQ(d.driftMultiplier->text, "x 2");
    EXPECT_EQ(d.currentDriftPoints->text, "+ 740 Pts");
}

// --- gauges -------------------------------------------------------------------------------

struct Needle {
    // A speed and the needle rotation expected for it, in degrees.
    float speed;
    float rotation;
};

class NeedleAngles : public HudTest, public ::testing::WithParamInterface<Needle> {};

TEST_P(NeedleAngles, FollowTheSpeedOverTheAngleScaleAndStopAtTheEnd) {
    MakeHud();
    ui->vehicleUI.needle = MakeText("Needle")->gameObject()->GetComponent<RectTransform>();
    Statistics* player = MakeRacer("You", true);
    auto* car = player->gameObject()->AddComponent<Car_Controller>();
    // Disabled so that the controller does not run its own update and replace the speed set below.
    car->SetEnabled(false);
    car->currentSpeed = GetParam().speed;
    Step(2);
    EXPECT_NEAR(ui->vehicleUI.needleRotation, GetParam().rotation, 0.01f);
    // The needle turns clockwise: its z angle is the rotation's negative.
    float z = ui->vehicleUI.needle->transform()->localEulerAngles().z;
    // Angles that differ by full turns are equal, so the sum is reduced to its distance from a
    // multiple of 360. A rotation of 82 with a z angle of 278 adds up to 360 and leaves 0.
    EXPECT_NEAR(std::remainder(z + GetParam().rotation, 360.0f), 0, 0.05f);
}

// The scale runs from -20 to 220 degrees, and the speed is weighted by 0.85 over 220. Speed 110
// gives -20 + 240 x 110 x 0.85 / 220 = 82. Speed 258.8 gives 219.98, just below the end, and 300
// would give about 258 and is held at 220.
INSTANTIATE_TEST_SUITE_P(Speeds, NeedleAngles,
                         ::testing::Values(Needle{0, -20}, Needle{110, -20 + 240 * 110 * 0.85f / 220},
                                           Needle{258.8f, 219.98f}, Needle{300, 220}));

TEST_F(HudTest, SpeedAndGearCarryTheUnitOfTheControllerAndTheMotorbikeHasTheLastWord) {
    MakeHud();
    VehicleUI& v = ui->vehicleUI;
    v.currentSpeed = MakeText("Speed");
    v.currentGear = MakeText("Gear");
    v.nitroBar = MakeText("Nitro")->gameObject()->AddComponent<Image>();
    Statistics* player = MakeRacer("You", true);
    auto* car = player->gameObject()->AddComponent<Car_Controller>();
    car->SetEnabled(false);
    car->currentSpeed = 87;
    car->_speedUnit = Car_Controller::SpeedUnit::KPH;
    car->currentGear = 4;
    // A share between 0 and 1, passed to the bar unchanged as its fill amount.
    car->nitroCapacity = 0.25f;
    Step(2);
    EXPECT_EQ(v.currentSpeed->text, "87KPH");
    EXPECT_EQ(v.currentGear->text, "4");
    EXPECT_FLOAT_EQ(v.nitroBar->fillAmount(), 0.25f);

    // The car controller stays on the player with its 87, so both have a speed to offer. The text
    // ends up with the motorbike's value and unit.
    auto* bike = player->gameObject()->AddComponent<Motorbike_Controller>();
    bike->SetEnabled(false);
    bike->currentSpeed = 54;
    bike->_speedUnit = Motorbike_Controller::SpeedUnit::MPH;
    Step(1);
    EXPECT_EQ(v.currentSpeed->text, "54MPH");
}

TEST_F(HudTest, WithoutAVehicleControllerTheGaugesStayAndTheNeedleRests) {
    MakeHud();
    VehicleUI& v = ui->vehicleUI;
    v.currentSpeed = MakeText("Speed");
    v.currentSpeed->text = "as it was";
    // A leftover rotation that must not survive: with no controller the needle goes back to its
    // lowest angle, whereas the speed text keeps what it had.
    v.needleRotation = 100;
    MakeRacer("You", true);
    Step(2);
    EXPECT_EQ(v.currentSpeed->text, "as it was");
    EXPECT_FLOAT_EQ(v.needleRotation, v.minNeedleAngle);
}

// --- the car-physics package ----------------------------------------------------------------

struct Scheme {
    // The session's control setting and the mobile controller it should lead to.
    int controll;
    MobileControllerKind kind;
};

class ControlScheme : public HudTest, public ::testing::WithParamInterface<Scheme> {};

TEST_P(ControlScheme, ChoosesThePackagesMobileController) {
    // The selection is static and outlives a test, so it is put to a known value before anything
    // else happens.
    CarPhysics::SelectMobileController(MobileControllerKind::Tilt);
    GameManager* session = GameObject::Create("Session")->AddComponent<GameManager>();
    Step(1);  // the session's own start sets its scheme to touch
    session->Controll = GetParam().controll;
    // The HUD is built last because that is when the session's setting is read. Built earlier, it
    // would not see the value assigned just above.
    MakeHud();
    EXPECT_EQ(CarPhysics::mobileController(), GetParam().kind);
}

// The value 7 is outside the three known settings and expects Tilt, the controller that the test
// itself selected beforehand.
INSTANTIATE_TEST_SUITE_P(Controll, ControlScheme,
                         ::testing::Values(Scheme{0, MobileControllerKind::TouchButtons},
                                           Scheme{1, MobileControllerKind::Tilt},
                                           Scheme{2, MobileControllerKind::SteeringWheel},
                                           Scheme{7, MobileControllerKind::Tilt}));

}  // namespace
