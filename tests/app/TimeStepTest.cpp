#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/scene/ProjectSettings.h"
#include "support/EngineTest.h"
#include "support/LogCapture.h"

namespace {

TEST(FixedTimestep, OnlyStepsFromATenthOfAMillisecondToATenthOfASecondAreTaken) {
    TempDir dir;
    LogCapture log;
    struct Case {
        const char* value;
        const char* shown;  // as the error gives it; null: the step is taken
    };
    // 1e-300 is 0 as a float, and 1e-7 takes a minute of steps per game second.
    const Case cases[] = {{"1e-300", "1e-300"}, {"1e-7", "1e-07"}, {"0.00009", "9e-05"}, {"0", "0"},
                          {"-0.02", "-0.02"},   {"0.11", "0.11"},  {"1", "1"},           {"\"0.02\"", "\"0.02\""},
                          {"0.0001", nullptr},  {"0.02", nullptr}, {"0.1", nullptr}};
    std::string path = dir.path() + "/project.json";
    for (const Case& c : cases) {
        std::ofstream(path) << R"({"tags": ["Player"], "scenes": ["A"], "fixedTimestep": )" << c.value << "}";
        ProjectSettings::ResetToDefaults();
        log.Clear();
        EXPECT_EQ(ProjectSettings::Load(path), c.shown == nullptr) << c.value;
        if (!c.shown) {
            EXPECT_FLOAT_EQ(ProjectSettings::fixedTimestep(), std::stof(c.value)) << c.value;
            EXPECT_EQ(log.Count(LogLevel::Error), 0) << c.value;
        } else {
            EXPECT_FLOAT_EQ(ProjectSettings::fixedTimestep(), 0.02f) << c.value;
            EXPECT_EQ(log.Texts(LogLevel::Error),
                      std::vector<std::string>{path + ": /fixedTimestep: expected seconds from 0.0001 to 0.1, got " +
                                               c.shown})
                << c.value;
        }
    }
    ProjectSettings::ResetToDefaults();
}

}  // namespace

#include <cmath>

#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"

namespace {

// Times laps of a minute the way racers do: a float counter of frame times, restarted each lap.
class LapClock : public Behaviour {
    PITLANE_OBJECT(LapClock, Behaviour)
public:
    double startedAt = -1;
    float lapCounter = 0;
    double lapsSum = 0;
    long fixedSteps = 0;

    void Update() override {
        if (startedAt < 0) startedAt = Time::time;
        lapCounter += Time::deltaTime;
        if (lapCounter >= 60) {
            lapsSum += lapCounter;
            lapCounter = 0;
        }
    }
    void FixedUpdate() override { ++fixedSteps; }
};

PITLANE_DEFINE_TYPE(LapClock)
void LapClock::Reflect(TypeBuilder<LapClock>&) {}

class GameClockTest : public EngineTest {};

TEST_F(GameClockTest, AnHourOfFramesKeepsTheClockOnTheSumOfItsLaps) {
    GameObject::Create("Clock")->AddComponent<LapClock>();
    LapClock* clock = Object::FindObjectOfType<LapClock>();
    ASSERT_NE(clock, nullptr);
    // The long race of the report: 4,036 s at 60 frames a second.
    const int frames = 4036 * 60;
    Step(frames);
    const double frameTime = 1.0f / 60.0f;  // the float the runner steps by
    EXPECT_NEAR(Time::time, frames * frameTime, 1e-6);
    // The race clock (now minus the start) agrees with the laps it was split into. A float clock summed
    // frame by frame ends 4.5 s short here; the laps' own float counters account for about 0.5 ms each.
    double total = Time::time - clock->startedAt;
    EXPECT_NEAR(total, clock->lapsSum + clock->lapCounter, 0.05);
    EXPECT_NEAR(Time::fixedTime, Time::time, 0.02);
    EXPECT_NEAR(static_cast<double>(clock->fixedSteps), Time::time / Time::fixedDeltaTime, 1.0);
    EXPECT_NEAR(Time::unscaledTime, Time::time, 1e-6);
}

}  // namespace
