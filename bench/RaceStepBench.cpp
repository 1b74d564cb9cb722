#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "app/GameTypes.h"
#include "app/RaceCommand.h"
#include "app/RaceRecorder.h"
#include "platform/app/Engine.h"
#include "platform/app/Platform.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "race/Statistics.h"

namespace {

// Seconds of racing before the timing starts: the grid has spread out along the track.
constexpr float kSpreadSeconds = 30;

// A race loaded as `pitlane race` loads it, on a booted engine in a temporary save folder.
class BenchRace {
public:
    explicit BenchRace(const RaceCommand::Options& options) {
        static bool registered = [] {
            RegisterPlatform();
            RegisterGameTypes();
            RegisterType<RaceRecorder>();
            return true;
        }();
        (void)registered;
        std::string pattern = (std::filesystem::temp_directory_path() / "pitlane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir_ = pattern;
        EngineOptions engine;
        engine.assetsDir = PITLANE_SOURCE_ASSETS;
        engine.dataDir = dir_;
        engine.logFile = "-";  // no log file
        engine.seed = options.seed;
        RaceCommand::BeforeBoot();
        booted_ = !dir_.empty() && Engine::Boot(engine);
        ready_ = booted_ && RaceCommand::SetUp(options, recorder_) == 0;
    }
    ~BenchRace() {
        if (booted_) Engine::Shutdown();
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    BenchRace(const BenchRace&) = delete;
    BenchRace& operator=(const BenchRace&) = delete;

    bool ready() const { return ready_; }
    // Frames until the race has run `seconds` past its start; false if it never started.
    bool RunPastStart(float seconds) {
        for (int frame = 0; frame < 100000; ++frame) {
            Frame();
            if (recorder_->started() && recorder_->RaceTime() >= seconds) return true;
        }
        return false;
    }
    void Frame() { RaceCommand::PlayFrame(handedOver_); }
    size_t racers() const { return Object::FindObjectsOfType<Statistics>().size(); }

private:
    std::string dir_;
    bool booted_ = false;
    bool ready_ = false;
    bool handedOver_ = false;
    RaceRecorder* recorder_ = nullptr;
};

// One frame of a Circuit race with 20 AI racers (the player's car driven by the AI too): one physics
// step with every racer's wheels and AI, the sensor rays, standings and the recorder. The race is
// loaded and run for a while once; the timed frames follow on from each other.
void BM_RaceFrame20(benchmark::State& state) {
    RaceCommand::Options options;
    options.track = static_cast<int>(state.range(0));
    options.laps = 100;  // nobody finishes while frames are timed
    options.opponents = 19;
    options.difficulty = "hard";
    BenchRace race(options);
    if (!race.ready() || !race.RunPastStart(kSpreadSeconds)) {
        state.SkipWithError("the race could not be set up or never started");
        return;
    }
    const double startTime = Time::time;
    Physics::ResetStepProfile();
    for (auto _ : state) race.Frame();
    state.counters["racers"] = static_cast<double>(race.racers());
    state.counters["steps"] = static_cast<double>(state.iterations());
    // How many seconds of race one second of this machine plays.
    state.counters["realtime_x"] = benchmark::Counter((Time::time - startTime), benchmark::Counter::kIsRate);
    // The physics engine's share of a frame, by phase, in microseconds a step.
    const PhysicsStepProfile physics = Physics::StepProfile();
    if (physics.steps > 0) {
        const double perStep = 1e6 / static_cast<double>(physics.steps);
        state.counters["physics_us"] =
            (physics.sync + physics.wheelRays + physics.solver + physics.contacts + physics.events) * perStep;
        state.counters["wheels_us"] = physics.wheelRays * perStep;
        state.counters["solver_us"] = physics.solver * perStep;
    }
}
BENCHMARK(BM_RaceFrame20)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond)->MinTime(5);
// The remaining tracks, so every track's frame is measured.
BENCHMARK(BM_RaceFrame20)->Arg(1)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond)->MinTime(5);

}  // namespace

BENCHMARK_MAIN();
