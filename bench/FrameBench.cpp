// Cost of the frame loop itself: 1,000 behaviours that do nothing.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/GameTypes.h"
#include "platform/app/Engine.h"
#include "platform/app/Platform.h"
#include "platform/core/Log.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"

namespace {

class Idle : public Behaviour {
    PITLANE_OBJECT(Idle, Behaviour)
};

}  // namespace

#include "platform/reflect/TypeBuilder.h"
PITLANE_DEFINE_TYPE(Idle)
void Idle::Reflect(TypeBuilder<Idle>&) {}

// The argument is the number of behaviours. World building and the first frame stay outside the
// timed loop, so only steady frames are counted.
static void BM_FrameWithIdleBehaviours(benchmark::State& state) {
    Log::EnableStderr(false);
    std::string data = (std::filesystem::temp_directory_path() / "pitlane-frame-bench").string();
    EngineOptions options;
    options.dataDir = data;
    options.logFile = "-";
    options.seed = 1;
    Engine::Boot(options);
    // Each object carries a single behaviour, so the 1000 passed below makes 1,000 objects as well
    // as 1,000 components.
    for (int i = 0; i < state.range(0); ++i) GameObject::Create("idle")->AddComponent<Idle>();
    Engine::Frame(1.0f / 60.0f);  // everything has started
    for (auto _ : state) Engine::Frame(1.0f / 60.0f);
    state.SetLabel(std::to_string(state.range(0)) + " behaviours");
    // The engine goes down before its data folder is deleted, because it was booted on that
    // folder.
    Engine::Shutdown();
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_FrameWithIdleBehaviours)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
