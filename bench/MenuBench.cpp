// Time to open the main menu: its scene read and built and its first frame run, and the first look at
// the garage, where the displayed car is copied from its prefab.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/GameTypes.h"
#include "platform/app/Engine.h"
#include "platform/app/Platform.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneManager.h"
#include "shell/MainMenueHandler.h"

namespace {

class BootedEngine {
public:
    BootedEngine() {
        static bool registered = [] {
            RegisterPlatform();
            RegisterGameTypes();
            return true;
        }();
        (void)registered;
        Log::EnableStderr(false);
        EngineOptions options;
        options.dataDir = data_.string();
        options.logFile = std::string(1, '-');  // no log file
        options.seed = 1;
        Engine::Boot(options);
    }
    ~BootedEngine() {
        Engine::Shutdown();
        std::filesystem::remove_all(data_);
    }

private:
    std::filesystem::path data_ = std::filesystem::temp_directory_path() / "pitlane-menu-bench";
};

}  // namespace

static void BM_MenuSceneLoad(benchmark::State& state) {
    BootedEngine engine;
    for (auto _ : state) {
        SceneManager::LoadSceneNow("MainManu");
        Engine::Frame(1.0f / 60.0f);
    }
}
BENCHMARK(BM_MenuSceneLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

static void BM_GarageFirstOpen(benchmark::State& state) {
    BootedEngine engine;
    for (auto _ : state) {
        state.PauseTiming();
        SceneManager::LoadSceneNow("MainManu");
        Engine::Frame(1.0f / 60.0f);
        state.ResumeTiming();
        MainMenueHandler::Instance->PressedPlayButton();
        Engine::Frame(1.0f / 60.0f);
    }
}
BENCHMARK(BM_GarageFirstOpen)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
