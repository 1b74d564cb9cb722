/*
 * Keeps one engine booted for the lifetime of the object, on a temporary save folder, and plays
 * frames on request. A failed step in the constructor shows only in booted().
 */
#include "support/HeadlessEngine.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "app/GameTypes.h"
#include "platform/app/Engine.h"
#include "platform/app/Platform.h"
#include "platform/core/Time.h"

HeadlessEngine::HeadlessEngine() {
    static bool registered = [] {
        RegisterPlatform();
        RegisterGameTypes();
        return true;
    }();
    (void)registered;
    std::string pattern = (std::filesystem::temp_directory_path() / "pitlane-run-XXXXXX").string();
    // mkdtemp fills in the pattern in place, so on success it holds the real folder name.
    if (!mkdtemp(pattern.data())) return;
    dataDir_ = pattern;
    EngineOptions options;
    options.assetsDir = PITLANE_SOURCE_ASSETS;
    options.dataDir = dataDir_;
    options.logFile = "-";
    options.seed = 1;
    booted_ = Engine::Boot(options);
}

HeadlessEngine::~HeadlessEngine() {
    // The folder goes after the shutdown, and also when the boot failed.
    if (booted_) Engine::Shutdown();
    std::error_code ignored;
    if (!dataDir_.empty()) std::filesystem::remove_all(dataDir_, ignored);
}

void HeadlessEngine::Step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
        Time::realtimeSinceStartup += dt;
        Engine::Frame(dt);
    }
}
