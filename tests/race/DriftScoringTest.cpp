/*
 * Checks the drift scoring rules: points build up while drifting, are multiplied for long drifts
 * and are banked after a calm spell, and a crash loses them. The scorer is disabled and fed fixed
 * frames by hand, so every total can be worked out from the seconds driven. The fixture shares one
 * banner between cars and records the text each frame or crash writes to it. MakeCar has to come
 * before each new case, because totals, multiplier and crash time live in the scorer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/ui/Text.h"
#include "race/DriftPointController.h"
#include "race/Statistics.h"
#include "support/RaceFixture.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

namespace {

constexpr float kFrame = 0.02f;

// The scorer alone on a car, fed frames by hand: what matters is the rule, not the tyres.
class DriftScoringTest : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        ui = GameObject::Create("HUD")->AddComponent<RecordingRaceUI>();
        banner = GameObject::Create("DriftStatus")->AddComponent<Text>();
        ui->driftUI.driftStatus = banner;
        // Comes last because MakeCar clears the banner, which has to exist by then.
        MakeCar();
    }

    // A fresh car with a fresh scorer, for the next case.
    void MakeCar() {
        banner->text.clear();
        banners.clear();
        GameObject* car = GameObject::Create("Car");
        stats = car->AddComponent<Statistics>();
        stats->SetEnabled(false);  // only its flags are read here
        controller = car->AddComponent<Car_Controller>();
        controller->SetEnabled(false);
        drift = car->AddComponent<DriftPointController>();
        drift->SetEnabled(false);  // frames come from the test, not the clock
        // Called by hand because a disabled component does not get its Start from the engine.
        drift->Start();
    }

    // `seconds` of frames, drifting or not, at `mph`; every banner that shows up is kept.
    void Drive(float seconds, bool drifting, float mph = 40) {
        drift->drifting = drifting;
        // The small margin absorbs rounding in the running sum, which could otherwise add a frame;
        // 4 seconds is 200 frames.
        for (float t = 0; t < seconds - 1e-4f; t += kFrame) Frame(mph);
    }
    void Frame(float mph = 40) {
        // Emptied first so that only text written in this frame is recorded; otherwise a banner
        // that stays up would be counted again on every frame.
        banner->text.clear();
        drift->Score(mph, kFrame);
        if (!banner->text.empty()) banners.push_back(banner->text);
    }
    void Crash(float speed, float at) {
        banner->text.clear();
        drift->Crash(speed, at);
        if (!banner->text.empty()) banners.push_back(banner->text);
    }

    RecordingRaceUI* ui = nullptr;
    Text* banner = nullptr;
    std::vector<std::string> banners;
    Statistics* stats = nullptr;
    Car_Controller* controller = nullptr;
    DriftPointController* drift = nullptr;
};

TEST_F(DriftScoringTest, DriftsScoreWithAGrowingMultiplierAndAreBankedAfterTheCalm) {
    struct Case {
        const char* what;
        float driftSeconds;
        float calmSeconds;  // driven straight after the drift
        int multiplier;     // at the drift's end
        float banked;       // total after the calm
        float best;
    };
    // Drifting earns 500 points a second and the multiplier applies to the whole drift on banking:
    // 12 s is 6000 x 3 = 18000, and 60 s is 30000 x 10 = 300000. A calm of 2.5 s is too short to
    // bank and 3.1 s is enough.
    const Case cases[] = {
        {"a 4-second drift scores 2000 x 1", 4, 3.1f, 1, 2000, 2000},
        {"not yet banked before the calm is over", 4, 2.5f, 1, 0, 0},
        {"5 seconds are not yet a step", 5, 3.1f, 1, 2500, 2500},
        {"a 12-second drift reaches x3", 12, 3.1f, 3, 18000, 18000},
        {"the multiplier stops at 10", 60, 3.1f, 10, 300000, 300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeCar();
        Drive(c.driftSeconds, true);
        EXPECT_EQ(drift->driftMultiplier, c.multiplier);
        // The running score is kept without the multiplier, so this is 6000 for the 12-second
        // drift.
        EXPECT_NEAR(drift->currentDriftPoints, 500 * c.driftSeconds, 1);
        Drive(c.calmSeconds, false);
        EXPECT_NEAR(drift->totalDriftPoints, c.banked, 1);
        // The tolerance grows with the score because a one-frame difference of 10 points is
        // multiplied as well; for 300000 it is 301.
        EXPECT_NEAR(drift->bestDrift, c.best, c.best * 1e-3f + 1);
        if (c.banked > 0) {
            EXPECT_EQ(drift->currentDriftPoints, 0) << "reset after banking";
            EXPECT_EQ(drift->driftMultiplier, 1);
            EXPECT_NEAR(drift->longestDrift, c.driftSeconds, 0.05f);
            ASSERT_EQ(banners.size(), 1u);
            EXPECT_EQ(banners.back().substr(0, 2), "+ ");
            EXPECT_EQ(banner->color, Color::green);
        }
    }
}

TEST_F(DriftScoringTest, TheBannerShowsTheMultipliedScoreWithGrouping) {
    Drive(12, true);
    Drive(3.1f, false);
    EXPECT_EQ(banners, (std::vector<std::string>{"+ 18,000"}));
}

TEST_F(DriftScoringTest, ConditionsThatScoreNothing) {
    struct Case {
        const char* what;
        float mph;
        bool wrongWay;
        bool penalty;
    };
    const Case cases[] = {
        {"too slow", 9, false, false},
        {"going the wrong way", 40, true, false},
        {"on a penalty surface", 40, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeCar();
        stats->goingWrongway = c.wrongWay;
        controller->onPenaltySurface = c.penalty;
        Drive(6, true, c.mph);
        // Four seconds of calm is longer than banking needs, so points scored by mistake would
        // show in the total or in a banner.
        Drive(4, false, c.mph);
        EXPECT_EQ(drift->currentDriftPoints, 0);
        EXPECT_EQ(drift->totalDriftPoints, 0);
        EXPECT_TRUE(banners.empty());
    }
}

TEST_F(DriftScoringTest, ACrashLosesTheDriftAndHitsWithinASecondAreIgnored) {
    struct Case {
        const char* what;
        float speed;
        bool lost;
    };
    const Case cases[] = {{"a hit at 6 loses the drift", 6, true},
                          {"a hit at 5 loses it too", 5, true},
                          {"a touch at 4 does not", 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeCar();
        Drive(3, true);
        // Each case has a new scorer, so this hit at time 10 is not inside the grace second of an
        // earlier one.
        Crash(c.speed, 10);
        EXPECT_EQ(drift->currentDriftPoints > 0, !c.lost);
        EXPECT_EQ(banners.size(), c.lost ? 1u : 0u);
        if (c.lost) {
            EXPECT_EQ(banners.front(), "Drift Failed!");
            EXPECT_EQ(banner->color, Color::red);
        }
    }

    // The next drift, cut by a second hit half a second after the first: ignored.
    MakeCar();
    Drive(2, true);
    Crash(6, 10);
    Drive(2, true);
    // Half a second after the hit that counted, so the 2 seconds of new drift keep their 1000
    // points. The hit at 11.5 is a second and a half after it and counts again.
    Crash(6, 10.5f);
    EXPECT_NEAR(drift->currentDriftPoints, 1000, 1) << "the second hit came inside the grace second";
    Crash(6, 11.5f);
    EXPECT_EQ(drift->currentDriftPoints, 0);
    Drive(4, false);
    EXPECT_EQ(drift->totalDriftPoints, 0) << "a lost drift banks nothing";
}

TEST_F(DriftScoringTest, TheDriftRunningAtTheFinishIsBankedOnce) {
    Drive(4, true);
    stats->finishedRace = true;
    // Still drifting, so this frame adds 500 x 0.02 = 10 points to the 2000 and the finish banks
    // them at once, without the calm.
    Frame();
    EXPECT_NEAR(drift->totalDriftPoints, 2010, 1);
    EXPECT_EQ(banners, (std::vector<std::string>{"+ 2,010"}));
    Drive(1, true);
    // The extra second of drift is 500 points, banked after the usual calm. Banking the finish
    // again would add to the total beyond 2510.
    Drive(4, false);
    EXPECT_NEAR(drift->totalDriftPoints, 2010 + 500, 1) << "later points bank normally, the finish only once";
}

// The bike's controller is added first, because the scorer is expected to be off as soon as it is
// added; no frame runs before the check.
TEST_F(DriftScoringTest, AMotorbikeNeverScores) {
    GameObject* bike = GameObject::Create("Bike");
    bike->AddComponent<Motorbike_Controller>();
    auto* scorer = bike->AddComponent<DriftPointController>();
    EXPECT_FALSE(scorer->enabled());
}

}  // namespace
