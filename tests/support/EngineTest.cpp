/*
 * Boots a fresh engine for every test and drives it by hand, frame by frame. SetUp makes a save
 * folder and boots on it, Step moves the clock and the engine together, and TearDown shuts the
 * engine down before deleting the folder.
 */
#include "support/EngineTest.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/GameTypes.h"
#include "platform/app/Engine.h"
#include "platform/app/Platform.h"
#include "platform/core/Time.h"

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pitlane-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    // mkdtemp returns null on failure; path_ then stays empty and the destructor removes nothing.
    if (made) path_ = made;
}

TempDir::~TempDir() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
}

void EngineTest::SetUp() {
    // SetUp runs for each test, but the static initialiser registers the types once per process.
    static bool registered = [] {
        RegisterPlatform();
        RegisterGameTypes();
        return true;
    }();
    (void)registered;
    std::string pattern = (std::filesystem::temp_directory_path() / "pitlane-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    ASSERT_NE(made, nullptr);
    dataDir_ = made;
    EngineOptions options;
    options.assetsDir = assetsDir;
    options.dataDir = dataDir_;
    options.logFile = "-";
    options.seed = 1;
    ASSERT_TRUE(Engine::Boot(options));
}

void EngineTest::TearDown() {
    Engine::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(dataDir_, error);
}

void EngineTest::Step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
        Time::realtimeSinceStartup += dt;
        Engine::Frame(dt);
    }
}

// The small subtraction absorbs float rounding: a quotient of 60.00001 gives 60 frames, not 61.
void EngineTest::RunSeconds(float seconds, float dt) {
    // Counted in frames, so it also ends while the time scale is 0.
    Step(static_cast<int>(std::ceil(seconds / dt - 1e-4)), dt);
}
