/*
 * Checks the wording of the driving read-out and when it is refreshed. The wording cases pass
 * plain numbers to a static formatter and need no scene; the frame test builds one, steps it and
 * looks at the Text component. That second test flips a static drawing flag, which outlives the
 * scene and so has to be put back.
 */
#include <gtest/gtest.h>

#include "content/DebugHud.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"
#include "support/EngineTest.h"

namespace {

struct Readout {
    float speed;
    bool kph;
    int lap, laps, position, racers;
    const char* text;
};

class DebugHudReadout : public ::testing::TestWithParam<Readout> {};

TEST_P(DebugHudReadout, ShowsSpeedLapAndPosition) {
    const Readout r = GetParam();
    EXPECT_EQ(DebugHud::Describe(r.speed, r.kph, r.lap, r.laps, r.position, r.racers), r.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, DebugHudReadout,
                         ::testing::Values(Readout{123, true, 2, 3, 1, 4, "123 km/h   Lap 2/3   Position 1/4"},
                                           Readout{0, false, 1, 3, 4, 4, "0 mph   Lap 1/3   Position 4/4"},
                                           // Past the finish the lap counter runs one over.
                                           Readout{88, true, 4, 3, 2, 4, "88 km/h   Lap 3/3   Position 2/4"},
                                           // No race in the scene: speed only.
                                           Readout{42, true, 0, 0, 0, 0, "42 km/h"}));

// The read-out is only kept up while something draws it; with no player it is blank.
class DebugHudFrames : public EngineTest {
protected:
    void TearDown() override {
        // The flag is static, so leaving it false would switch drawing off for tests that run
        // later in the same program. TearDown also runs when an assertion ended the test early.
        UISystem::drawing = true;
        EngineTest::TearDown();
    }
};

TEST_F(DebugHudFrames, WritesTheReadoutOnlyWhileTheInterfaceDraws) {
    GameObject* hud = GameObject::Create("Hud");
    Text* text = GameObject::Create("Readout")->AddComponent<Text>();
    text->text = "stale";
    hud->AddComponent<DebugHud>()->readout = text;
    UISystem::drawing = false;
    // The starting word makes an unwanted write visible: a blank start would look the same as a
    // cleared read-out.
    Step(2);
    EXPECT_EQ(text->text, "stale");
    UISystem::drawing = true;
    Step(1);
    EXPECT_EQ(text->text, "") << "no player in the scene";
}

}  // namespace
