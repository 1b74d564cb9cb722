#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/LogCapture.h"

// Boots the engine headless for one test: the project's assets, a fresh
// temporary save folder, seed 1, log lines captured. Everything is torn
// down again afterwards, so tests never see each other's objects.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Whole frames of `dt` seconds, as the headless runner plays them.
    void Step(int frames = 1, float dt = 1.0f / 60.0f);
    // As many frames of `dt` as make `seconds` (of game time at time scale 1).
    void RunSeconds(float seconds, float dt = 1.0f / 60.0f);

    const std::string& dataDir() const { return dataDir_; }

    LogCapture log;
    // Set before EngineTest::SetUp to boot from another assets folder.
    std::string assetsDir = PITLANE_SOURCE_ASSETS;

private:
    std::string dataDir_;
};

// A fresh empty folder under the system's temporary folder, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
