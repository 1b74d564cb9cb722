// Cost of the frame loop itself (1,000 behaviours that do nothing) and of the scene queries every
// racer makes many times a frame: components by type, world poses of moved hierarchies, searches of
// the whole world by type.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "platform/app/Engine.h"
#include "platform/app/Platform.h"
#include "platform/core/Log.h"
#include "platform/core/Quaternion.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"

namespace {

class Idle : public Behaviour {
    PITLANE_OBJECT(Idle, Behaviour)
};

class Probe : public Behaviour {
    PITLANE_OBJECT(Probe, Behaviour)
};

class BootedEngine {
public:
    BootedEngine() {
        Log::EnableStderr(false);
        EngineOptions options;
        options.dataDir = data_;
        options.logFile = "-";
        options.seed = 1;
        Engine::Boot(options);
    }
    ~BootedEngine() {
        Engine::Shutdown();
        std::filesystem::remove_all(data_);
    }

private:
    std::string data_ = (std::filesystem::temp_directory_path() / "pitlane-frame-bench").string();
};

}  // namespace

#include "platform/reflect/TypeBuilder.h"
PITLANE_DEFINE_TYPE(Idle)
void Idle::Reflect(TypeBuilder<Idle>&) {}
PITLANE_DEFINE_TYPE(Probe)
void Probe::Reflect(TypeBuilder<Probe>&) {}

static void BM_FrameWithIdleBehaviours(benchmark::State& state) {
    BootedEngine engine;
    for (int i = 0; i < state.range(0); ++i) GameObject::Create("idle")->AddComponent<Idle>();
    Engine::Frame(1.0f / 60.0f);  // everything has started
    for (auto _ : state) Engine::Frame(1.0f / 60.0f);
    state.SetLabel(std::to_string(state.range(0)) + " behaviours");
}
BENCHMARK(BM_FrameWithIdleBehaviours)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A car-like object: the transform, a dozen other components, and the one asked for last. Each
// iteration asks for it by its own type, by a base type, and for a type it does not have.
static void BM_GetComponent(benchmark::State& state) {
    BootedEngine engine;
    GameObject* car = GameObject::Create("car");
    for (int i = 0; i < 12; ++i) car->AddComponent<Idle>();
    car->AddComponent<Probe>();
    GameObject* other = GameObject::Create("other");
    for (auto _ : state) {
        benchmark::DoNotOptimize(car->GetComponent<Probe>());
        benchmark::DoNotOptimize(car->GetComponent<Behaviour>());
        benchmark::DoNotOptimize(other->GetComponent<Probe>());
    }
}
BENCHMARK(BM_GetComponent);

// A body that the physics moves every step, with wheels two levels down whose world poses are then
// read a few times each, as the wheels, the AI and the statistics do.
static void BM_WorldPosesOfAMovedBody(benchmark::State& state) {
    BootedEngine engine;
    Transform* body = GameObject::Create("body")->transform();
    Transform* chassis = GameObject::Create("chassis")->transform();
    chassis->SetParent(body, false);
    chassis->SetLocalPosition({0, 0.4f, 0.1f});
    std::vector<Transform*> wheels;
    for (int i = 0; i < 4; ++i) {
        Transform* wheel = GameObject::Create("wheel")->transform();
        wheel->SetParent(chassis, false);
        wheel->SetLocalPosition({i % 2 ? 0.8f : -0.8f, -0.3f, i < 2 ? 1.3f : -1.2f});
        wheels.push_back(wheel);
    }
    float step = 0;
    for (auto _ : state) {
        step += 0.02f;
        body->SetPositionAndRotation({step, 0.5f, step * 2}, Quaternion::Euler(0, step * 10, 1));
        for (int read = 0; read < 3; ++read)
            for (Transform* wheel : wheels) {
                benchmark::DoNotOptimize(wheel->position());
                benchmark::DoNotOptimize(wheel->rotation());
            }
    }
}
BENCHMARK(BM_WorldPosesOfAMovedBody);

// A search by type in a world the size of a built track (5,000 objects) while something comes and goes
// every time, as one-shot sounds and effects do all race long: each search after a change finds anew.
static void BM_FindObjectsOfTypeWhileObjectsComeAndGo(benchmark::State& state) {
    BootedEngine engine;
    for (int i = 0; i < 5000; ++i) GameObject::Create("scenery")->AddComponent<Idle>();
    for (int i = 0; i < 20; ++i) GameObject::Create("racer")->AddComponent<Probe>();
    for (auto _ : state) {
        GameObject* sound = GameObject::Create("one shot");
        benchmark::DoNotOptimize(Object::FindObjectsOfType<Probe>());
        Object::DestroyImmediate(sound);
    }
}
BENCHMARK(BM_FindObjectsOfTypeWhileObjectsComeAndGo)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
