// How the cars and the bike drive, as figures: the physics reference car's sprint and stop, the garage car's
// sprint, top speed and stop, and the bike's top speed. Each run drives one fresh vehicle on flat asphalt
// in simulated time; the figures are the run's counters (the timings only say what a run costs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Transform.h"
#include "support/CarRig.h"
#include "support/HeadlessEngine.h"
#include "support/PhysicsTestScene.h"

namespace {

constexpr float kStep = 0.02f;  // one physics step per frame
constexpr float kHundredKmh = 100 / 3.6f;

// The reference car on its ground, settled for a second.
TestCar SettledTestCar(HeadlessEngine& engine) {
    RegisterPhysicsTestTypes();
    MakeGround(Asphalt());
    TestCar car = MakeCar(Vector3(0, 0.2f, 0));
    engine.Step(50, kStep);
    return car;
}

// Full throttle from rest until 100 km/h; the seconds it took, or -1 within 20 s.
float TestCarToHundred(HeadlessEngine& engine, const TestCar& car) {
    car.SetMotor(800);
    for (int frame = 1; frame * kStep <= 20; ++frame) {
        engine.Step(1, kStep);
        if (car.forwardSpeed() >= kHundredKmh) return frame * kStep;
    }
    return -1;
}

void ReferenceCarSprintAndStop(benchmark::State& state) {
    for (auto _ : state) {
        HeadlessEngine engine;
        if (!engine.booted()) {
            state.SkipWithError("the engine did not boot");
            return;
        }
        TestCar car = SettledTestCar(engine);
        const float toHundred = TestCarToHundred(engine, car);
        car.SetMotor(0);
        car.SetBrake(3000);
        const float start = car.root->transform()->position().z;
        for (int frame = 0; frame < 500 && car.forwardSpeed() > 0.05f; ++frame) engine.Step(1, kStep);
        state.counters["0_100_kmh_s"] = toHundred;
        state.counters["100_0_kmh_m"] = car.root->transform()->position().z - start;
    }
}
BENCHMARK(ReferenceCarSprintAndStop)->Unit(benchmark::kMillisecond)->Iterations(1);

// The garage car on a large flat ground, settled and handed to the driver.
Car_Controller* SettledRigCar(HeadlessEngine& engine) {
    MakeFlatGround(PhysicMaterial::Create("asphalt", 1, 1), 20000);
    Car_Controller* car = MakeRigCar(Vector3(0, 0.2f, 0));
    engine.Step(50, kStep);
    car->controllable = true;
    return car;
}

void GarageCarSprintAndTopSpeed(benchmark::State& state) {
    for (auto _ : state) {
        HeadlessEngine engine;
        if (!engine.booted()) {
            state.SkipWithError("the engine did not boot");
            return;
        }
        Car_Controller* car = SettledRigCar(engine);
        car->motorInput = 1;
        float toSixty = 0;
        while (car->currentSpeed < 60 && toSixty < 60) {
            engine.Step(1, kStep);
            toSixty += kStep;
        }
        float fastest = 0;
        for (int i = 0; i < 2000; ++i) {
            engine.Step(1, kStep);
            fastest = std::max(fastest, car->currentSpeed);
        }
        state.counters["0_60_mph_s"] = toSixty;
        state.counters["top_mph_in_40_s"] = fastest;
    }
}
BENCHMARK(GarageCarSprintAndTopSpeed)->Unit(benchmark::kMillisecond)->Iterations(1);

void GarageCarStopFromSixty(benchmark::State& state) {
    for (auto _ : state) {
        HeadlessEngine engine;
        if (!engine.booted()) {
            state.SkipWithError("the engine did not boot");
            return;
        }
        Car_Controller* car = SettledRigCar(engine);
        car->motorInput = 1;
        for (float t = 0; car->currentSpeed < 60 && t < 60; t += kStep) engine.Step(1, kStep);
        car->motorInput = 0;
        car->brakeInput = 1;
        float t = 0;
        while (Vector3::Dot(car->rigid->velocity(), car->transform()->forward()) > 0.5f && t < 10) {
            engine.Step(1, kStep);
            t += kStep;
        }
        state.counters["60_0_mph_s"] = t;
    }
}
BENCHMARK(GarageCarStopFromSixty)->Unit(benchmark::kMillisecond)->Iterations(1);

void BikeTopSpeed(benchmark::State& state) {
    for (auto _ : state) {
        HeadlessEngine engine;
        if (!engine.booted()) {
            state.SkipWithError("the engine did not boot");
            return;
        }
        MakeFlatGround(PhysicMaterial::Create("asphalt", 1, 1), 20000);
        Motorbike_Controller* bike = MakeRigBike(Vector3(0, 0.2f, 0));
        engine.Step(50, kStep);
        bike->controllable = true;
        bike->motorInput = 1;
        float fastest = 0;
        for (int i = 0; i < 2000; ++i) {
            engine.Step(1, kStep);
            fastest = std::max(fastest, bike->currentSpeed);
        }
        state.counters["top_mph_in_40_s"] = fastest;
    }
}
BENCHMARK(BikeTopSpeed)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
