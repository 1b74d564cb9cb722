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
