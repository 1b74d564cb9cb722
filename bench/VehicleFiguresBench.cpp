// How the cars and the bike drive, as figures: the physics reference car's sprint, stop, turning circle,
// handbrake slide and launch slip, the garage car's sprint, top speed, stop and turn rate, and the bike's
// top speed and lean. Each run drives fresh vehicles on flat ground in simulated time; the figures are the
// run's counters (the timings only say what a run costs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Mathf.h"
#include "platform/core/Vector3.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Transform.h"
#include "support/CarRig.h"
#include "support/HeadlessEngine.h"
#include "support/PhysicsTestScene.h"

namespace {

// Every figure needs a booted engine; one that did not boot marks the figure as failed.
bool Booted(const HeadlessEngine& engine, benchmark::State& state) {
    if (!engine.booted()) state.SkipWithError("the engine did not boot");
    return engine.booted();
}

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

// The largest absolute slip among wheels first..last (FL, FR, RL, RR), sideways or forward.
float MostSlip(const TestCar& car, int first, int last, bool sideways) {
    float most = 0;
    for (int i = first; i <= last; ++i) {
        WheelHit hit;
        if (car.wheels[i]->GetGroundHit(hit))
            most = std::max(most, std::fabs(sideways ? hit.sidewaysSlip : hit.forwardSlip));
    }
    return most;
}

// Full throttle until `speed` (m/s), then off the throttle.
void TestCarUpTo(HeadlessEngine& engine, const TestCar& car, float speed) {
    car.SetMotor(800);
    for (int frame = 0; frame * kStep < 30 && car.forwardSpeed() < speed; ++frame) engine.Step(1, kStep);
    car.SetMotor(0);
}

void ReferenceCarSprintAndStop(benchmark::State& state) {
    for (auto _ : state) {
        HeadlessEngine engine;
        if (!Booted(engine, state)) return;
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

// 6 degrees of steer held at 50 km/h: the radius of the circle the car drives, and how far its path strays
// from that circle.
void ReferenceCarTurningCircle(benchmark::State& state) {
    for (auto _ : state) {
        HeadlessEngine engine;
        if (!Booted(engine, state)) return;
        TestCar car = SettledTestCar(engine);
        const float fifty = 50 / 3.6f;
        TestCarUpTo(engine, car, fifty);
        car.SetSteer(6);
        engine.Step(150, kStep);
        std::vector<Vector3> path;
        for (int frame = 0; frame < 250; ++frame) {
            car.SetMotor(Mathf::Clamp((fifty - car.forwardSpeed()) * 400, 0.0f, 800.0f));
            engine.Step(1, kStep);
            const Vector3 at = car.root->transform()->position();
            path.push_back(Vector3(at.x, 0, at.z));
        }
        // The circle through three far-apart points of the path.
        const Vector3 a = path[0], b = path[path.size() / 3], c = path[2 * path.size() / 3];
        const float d = 2 * (a.x * (b.z - c.z) + b.x * (c.z - a.z) + c.x * (a.z - b.z));
        const float aa = a.x * a.x + a.z * a.z, bb = b.x * b.x + b.z * b.z, cc = c.x * c.x + c.z * c.z;
        const Vector3 centre((aa * (b.z - c.z) + bb * (c.z - a.z) + cc * (a.z - b.z)) / d, 0,
                             (aa * (c.x - b.x) + bb * (a.x - c.x) + cc * (b.x - a.x)) / d);
        const float radius = Vector3::Distance(a, centre);
        float worst = 0;
        for (const Vector3& point : path) worst = std::max(worst, std::fabs(Vector3::Distance(point, centre) - radius));
        state.counters["circle_radius_m"] = radius;
        state.counters["circle_deviation_m"] = worst;
    }
}
BENCHMARK(ReferenceCarTurningCircle)->Unit(benchmark::kMillisecond)->Iterations(1);

// The handbrake pulled with 12 degrees of steer at 60 km/h: the rear wheels' largest sideways slip in the
// next 1.5 s, and the step at which each axle first slides (sideways slip above 0.35; -1 never).
void ReferenceCarHandbrakeTurn(benchmark::State& state) {
    for (auto _ : state) {
        HeadlessEngine engine;
        if (!Booted(engine, state)) return;
        TestCar car = SettledTestCar(engine);
        TestCarUpTo(engine, car, 60 / 3.6f);
        car.SetSteer(12);
        car.SetHandbrake(6000);
        float rearSlip = 0;
        int rearSlides = -1, frontSlides = -1;
        for (int frame = 0; frame < 75; ++frame) {
            engine.Step(1, kStep);
            const float rear = MostSlip(car, 2, 3, true);
            rearSlip = std::max(rearSlip, rear);
            if (rearSlides < 0 && rear > 0.35f) rearSlides = frame;
            if (frontSlides < 0 && MostSlip(car, 0, 1, true) > 0.35f) frontSlides = frame;
        }
        state.counters["handbrake_rear_sideways_slip"] = rearSlip;
        state.counters["handbrake_rear_slides_at_step"] = rearSlides;
        state.counters["handbrake_front_slides_at_step"] = frontSlides;
    }
}
BENCHMARK(ReferenceCarHandbrakeTurn)->Unit(benchmark::kMillisecond)->Iterations(1);

// 800 N m from rest for one second: the rear wheels' largest forward slip on asphalt and on grass.
void ReferenceCarLaunchSlip(benchmark::State& state) {
    for (auto _ : state) {
        struct Surface {
            const char* counter;
            std::shared_ptr<PhysicMaterial> (*material)();
        };
        for (const Surface& surface :
             {Surface{"launch_rear_slip_asphalt", &Asphalt}, Surface{"launch_rear_slip_grass", &Grass}}) {
            HeadlessEngine engine;
            if (!Booted(engine, state)) return;
            RegisterPhysicsTestTypes();
            MakeGround(surface.material());
            TestCar car = MakeCar(Vector3(0, 0.2f, 0));
            engine.Step(50, kStep);
            car.SetMotor(800);
            float slip = 0;
            for (int frame = 0; frame < 50; ++frame) {
                engine.Step(1, kStep);
                slip = std::max(slip, MostSlip(car, 2, 3, false));
            }
            state.counters[surface.counter] = slip;
        }
    }
}
BENCHMARK(ReferenceCarLaunchSlip)->Unit(benchmark::kMillisecond)->Iterations(1);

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
        if (!Booted(engine, state)) return;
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
        if (!Booted(engine, state)) return;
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

// Half steer and a little throttle from 20 mph: the degrees the car's heading turns in 3 s.
void GarageCarTurnRate(benchmark::State& state) {
    for (auto _ : state) {
        HeadlessEngine engine;
        if (!Booted(engine, state)) return;
        Car_Controller* car = SettledRigCar(engine);
        car->motorInput = 1;
        for (float t = 0; car->currentSpeed < 20 && t < 60; t += kStep) engine.Step(1, kStep);
        const Vector3 heading = car->transform()->forward();
        car->motorInput = 0.3f;
        car->steerInput = 0.5f;
        engine.Step(150, kStep);
        state.counters["turned_deg_in_3_s_from_20_mph"] = Vector3::Angle(heading, car->transform()->forward());
    }
}
BENCHMARK(GarageCarTurnRate)->Unit(benchmark::kMillisecond)->Iterations(1);

void BikeTopSpeed(benchmark::State& state) {
    for (auto _ : state) {
        HeadlessEngine engine;
        if (!Booted(engine, state)) return;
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

// Four seconds flat out, then 0.6 steer at 0.4 throttle for 3 s: the chassis' deepest lean (negative leans
// right) and the speed at the end.
void BikeLean(benchmark::State& state) {
    for (auto _ : state) {
        HeadlessEngine engine;
        if (!Booted(engine, state)) return;
        MakeFlatGround(PhysicMaterial::Create("asphalt", 1, 1), 20000);
        Motorbike_Controller* bike = MakeRigBike(Vector3(0, 0.2f, 0));
        engine.Step(50, kStep);
        bike->controllable = true;
        bike->motorInput = 1;
        engine.Step(200, kStep);
        bike->motorInput = 0.4f;
        bike->steerInput = 0.6f;
        float deepest = 0;
        for (int i = 0; i < 150; ++i) {
            engine.Step(1, kStep);
            deepest = std::min(deepest, bike->lean);
        }
        state.counters["lean_deg"] = deepest;
        state.counters["lean_at_mph"] = bike->currentSpeed;
    }
}
BENCHMARK(BikeLean)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
