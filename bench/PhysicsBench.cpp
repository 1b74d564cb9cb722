/*
 * Times fixed physics steps of twenty four-wheeled cars circling a walled ring road: on the bare
 * track, between barriers, and with sensor rays cast as well. Each benchmark boots its own engine,
 * builds the track, then barriers if it has them, then the cars. It runs 250 untimed steps, clears
 * the physics profile and only then enters the timed loop, so the reported counters cover timed
 * steps alone. In each step the driver sets steering and torque before the simulation advances.
 * Cars hold plain pointers into the engine's world, so the engine object is declared first and
 * outlives their use.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/GameTypes.h"
#include "platform/app/Engine.h"
#include "platform/app/Platform.h"
#include "platform/core/Mathf.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CompoundBoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace {

constexpr float kStep = 0.02f;
constexpr float kLapLength = 5000;
// Radius from circumference: 5000 / (2 * pi) is about 796 m.
constexpr float kRadius = kLapLength / (2 * Mathf::PI);
constexpr float kHalfWidth = 6;
constexpr int kSegments = 1000;  // 5 m each
constexpr int kTrackLayer = 9;

// A booted headless engine in a temporary save folder.
class BenchEngine {
public:
    BenchEngine() {
        // A function-local static runs its initializer once per process, so the types are
        // registered a single time although every benchmark run and repetition constructs another
        // engine.
        static bool registered = [] {
            RegisterPlatform();
            RegisterGameTypes();
            return true;
        }();
        (void)registered;
        std::string pattern = (std::filesystem::temp_directory_path() / "pitlane-bench-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so the pattern holds the real path
        // afterwards. On failure dir_ stays empty, which stops the boot below and the removal in
        // the destructor.
        if (mkdtemp(pattern.data())) dir_ = pattern;
        EngineOptions options;
        options.assetsDir = PITLANE_SOURCE_ASSETS;
        options.dataDir = dir_;
        options.logFile = "-";  // no log file
        options.seed = 1;
        booted_ = !dir_.empty() && Engine::Boot(options);
    }
    ~BenchEngine() {
        // Shutdown is matched to a successful boot and comes before the folder goes. The
        // error_code overload keeps a failed removal from throwing out of a destructor.
        if (booted_) Engine::Shutdown();
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    // A copy would shut the engine down and delete the folder a second time.
    BenchEngine(const BenchEngine&) = delete;
    BenchEngine& operator=(const BenchEngine&) = delete;
    bool booted() const { return booted_; }

private:
    std::string dir_;
    bool booted_ = false;
};

// The timed steps' phases, in microseconds a step, as the run's counters.
void ReportStepProfile(benchmark::State& state) {
    const PhysicsStepProfile profile = Physics::StepProfile();
    // With no steps recorded the averages below would divide by zero, so no counters are reported.
    if (profile.steps == 0) return;
    // Turns seconds summed over all steps into microseconds a step: 0.5 s over 2,000 steps gives a
    // factor of 500 and a result of 250.
    const double perStep = 1e6 / static_cast<double>(profile.steps);
    state.counters["sync_us"] = profile.sync * perStep;
    state.counters["wheels_us"] = profile.wheelRays * perStep;
    state.counters["solver_us"] = profile.solver * perStep;
    state.counters["contacts_us"] = profile.contacts * perStep;
    state.counters["events_us"] = profile.events * perStep;
    // A plain count per step, not a time, so it is not scaled by perStep.
    state.counters["query_syncs"] = static_cast<double>(profile.querySyncs) / static_cast<double>(profile.steps);
}

// Angle zero lies on +Z and grows towards +X: a quarter turn gives (radius, 0, 0). Drive inverts
// this with atan2(x, z), so the two must keep the same convention.
Vector3 OnCircle(float angle, float radius) { return Vector3(radius * std::sin(angle), 0, radius * std::cos(angle)); }

// A 5 km ring road, 12 m wide, with a 1 m wall on each side: one static triangle mesh.
void BuildTrack() {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    // Each cross-section adds four vertices starting at index 4 * i: inner road edge, outer road
    // edge, inner wall top, outer wall top. The index offsets in the next loop rely on this order.
    for (int i = 0; i < kSegments; ++i) {
        float angle = 2 * Mathf::PI * static_cast<float>(i) / kSegments;
        Vector3 inner = OnCircle(angle, kRadius - kHalfWidth), outer = OnCircle(angle, kRadius + kHalfWidth);
        vertices.insert(vertices.end(), {inner, outer, inner + Vector3(0, 1, 0), outer + Vector3(0, 1, 0)});
    }
    for (int i = 0; i < kSegments; ++i) {
        // The modulo closes the ring: for the last segment, i = 999, a is 3996 and b wraps to 0.
        int a = 4 * i, b = 4 * ((i + 1) % kSegments);
        // Splits a quad into triangles p-q-r and q-s-r. They run along the shared edge q-r in
        // opposite directions, so both have the same winding.
        auto quad = [&](int p, int q, int r, int s) { triangles.insert(triangles.end(), {p, q, r, q, s, r}); };
        quad(a, a + 1, b, b + 1);          // road
        quad(a, a + 2, b, b + 2);          // inner wall
        quad(a + 1, a + 3, b + 1, b + 3);  // outer wall
    }
    GameObject* track = GameObject::Create("Track");
    track->layer = kTrackLayer;
    auto* mesh = track->AddComponent<MeshCollider>();
    mesh->SetMesh(std::move(vertices), std::move(triangles));
    mesh->SetSharedMaterial(PhysicMaterial::Create("asphalt", 1, 1, 0));
}

// Pointers to components that the scene owns. Wheels 0 and 1 are the front pair and 2 and 3 the
// rear pair, an order that Drive depends on. The lane is the offset in metres from the road's
// centre line, positive outwards.
struct Car {
    Rigidbody* body;
    WheelCollider* wheels[4];
    float lane;
};

// Places a car on the ring at the given angle and lane, facing the way the angle grows. The body
// collider and the wheels are children of the root, which carries the rigid body.
Car BuildCar(float angle, float lane) {
    Car car{};
    car.lane = lane;
    GameObject* root = GameObject::Create("Car");
    root->transform()->SetPosition(OnCircle(angle, kRadius + lane) + Vector3(0, 0.2f, 0));
    // The derivative of OnCircle by angle, hence the tangent of the ring. At angle 0 the car
    // stands on +Z and faces +X.
    Vector3 heading(std::cos(angle), 0, -std::sin(angle));
    root->transform()->SetRotation(Quaternion::LookRotation(heading));
    GameObject* shell = GameObject::Create("Body");
    shell->transform()->SetParent(root->transform(), false);
    auto* box = shell->AddComponent<BoxCollider>();
    box->SetCenter(Vector3(0, 0.5f, 0));
    box->SetSize(Vector3(1.8f, 0.5f, 4.2f));
    car.body = root->AddComponent<Rigidbody>();
    car.body->mass = 1200;
    car.body->drag = 0.01f;
    // The box spans heights 0.25 to 0.75 m above the root, so a centre of mass at 0.3 m lies near
    // its floor, which helps the car stay upright in the bend.
    car.body->SetCenterOfMass(Vector3(0, 0.3f, 0));
    // The front pair, at positive z, comes first, as the Car indices require.
    const Vector3 mounts[4] = {{-0.8f, 0.3f, 1.35f}, {0.8f, 0.3f, 1.35f}, {-0.8f, 0.3f, -1.35f}, {0.8f, 0.3f, -1.35f}};
    for (int i = 0; i < 4; ++i) {
        GameObject* object = GameObject::Create("Wheel");
        object->transform()->SetParent(root->transform(), false);
        object->transform()->SetLocalPosition(mounts[i]);
        WheelCollider* wheel = object->AddComponent<WheelCollider>();
        wheel->radius = 0.34f;
        wheel->mass = 50;
        wheel->suspensionDistance = 0.2f;
        wheel->suspensionSpring = JointSpring{25000, 2000, 0.5f};
        car.wheels[i] = wheel;
    }
    return car;
}

// What a simple driver does each step: hold about 90 km/h and aim at its lane 20 m ahead.
void Drive(const Car& car) {
    Transform* transform = car.body->transform();
    Vector3 position = transform->position();
    // Recovers the car's angle on the ring and adds 20 m of arc as radians, 20 / 796 or about
    // 0.025. Running past pi does no harm, since the angle only goes into sine and cosine.
    float angle = std::atan2(position.x, position.z) + 20 / kRadius;
    // Both ends have a height of zero, so the aim is purely horizontal and the car's bouncing does
    // not enter it.
    Vector3 aim = OnCircle(angle, kRadius + car.lane) - Vector3(position.x, 0, position.z);
    // The signed angle in degrees from the car's nose to the aim point, limited to 10 either way
    // so that a car knocked askew does not throw its wheels right over.
    float steer = Mathf::Clamp(Vector3::SignedAngle(transform->forward(), aim, Vector3::up), -10.0f, 10.0f);
    // Only the component along the nose counts, so sideways sliding is not taken for speed.
    float speed = Vector3::Dot(car.body->velocity(), transform->forward());
    // An on-off governor: 25 m/s is 90 km/h, with full torque below it and none from there on.
    // Nothing brakes, so a faster car just coasts.
    float motor = speed < 25 ? 800.0f : 0.0f;
    car.wheels[0]->steerAngle = car.wheels[1]->steerAngle = steer;
    car.wheels[2]->motorTorque = car.wheels[3]->motorTorque = motor;
}

// Twenty cars two abreast, spread round the track.
std::vector<Car> BuildField() {
    std::vector<Car> cars;
    // The integer division i / 2 gives both cars of a pair one angle, with the lanes 3 m either
    // side of the centre line. Cars 6 and 7 get 3/10 of a turn, and the ten pairs stand 500 m
    // apart.
    for (int i = 0; i < 20; ++i)
        cars.push_back(BuildCar(2 * Mathf::PI * static_cast<float>(i / 2) / 10, i % 2 == 0 ? -3.0f : 3.0f));
    return cars;
}

// One fixed step of 20 cars (80 wheels) driving round a 5 km walled track.
void BM_PhysicsStep20Cars(benchmark::State& state) {
    BenchEngine engine;
    if (!engine.booted()) {
        state.SkipWithError("the engine did not boot");
        return;
    }
    BuildTrack();
    std::vector<Car> cars = BuildField();
    // 250 steps of 0.02 s are 5 s of driving, in which the cars settle on their suspension and
    // gather speed.
    for (int warmUp = 0; warmUp < 250; ++warmUp) {
        for (const Car& car : cars) Drive(car);
        Physics::Simulate(kStep);
    }
    Physics::ResetStepProfile();
    for (auto _ : state) {
        for (const Car& car : cars) Drive(car);
        Physics::Simulate(kStep);
    }
    ReportStepProfile(state);
    // Starts far above any real speed so that the first car replaces it. A value near zero in the
    // report shows that a car got stuck and the run did not measure normal driving.
    float slowest = 1e9f;
    for (const Car& car : cars) slowest = std::min(slowest, car.body->velocity().magnitude());
    state.counters["slowest_car_mps"] = slowest;
}
// The fixed count makes every repetition time the same 40 s of simulated driving.
BENCHMARK(BM_PhysicsStep20Cars)->Unit(benchmark::kMicrosecond)->Iterations(2000)->Repetitions(3);

// Barriers of 5 m boxes on both sides of the ring: one collider each (range 0) or one per 50 boxes (range 1).
void BuildBarriers(bool merged) {
    constexpr int kPerCollider = 50;
    // Used only when merging. Box 0 satisfies the modulo test below, so a group exists before the
    // first AddBox.
    CompoundBoxCollider* group = nullptr;
    for (int i = 0; i < 2 * kSegments; ++i) {
        // Boxes come in pairs at one angle, the even one on the inside and the odd one on the
        // outside.
        float angle = 2 * Mathf::PI * static_cast<float>(i / 2) / kSegments;
        // Half a metre beyond the mesh walls, so that the barriers do not coincide with them.
        float radius = i % 2 == 0 ? kRadius - kHalfWidth - 0.5f : kRadius + kHalfWidth + 0.5f;
        Vector3 center = OnCircle(angle, radius) + Vector3(0, 0.5f, 0);
        // The box is longest along z, so it is yawed a quarter turn past its ring angle to lie
        // along the road. At angle 0 it stands on +Z and points along X.
        Quaternion rotation = Quaternion::Euler(0, angle * Mathf::Rad2Deg + 90, 0);
        // Neighbours are about 5 m apart, so a length of 5.2 m makes them overlap and leaves no
        // gap.
        Vector3 size(0.3f, 1, 5.2f);
        if (!merged) {
            GameObject* wall = GameObject::Create("Barrier");
            wall->transform()->SetPosition(center);
            wall->transform()->SetRotation(rotation);
            wall->AddComponent<BoxCollider>()->SetSize(size);
            continue;
        }
        // A new collider every 50 boxes makes 40 in all, each holding 25 consecutive pairs, about
        // 125 m of road.
        if (i % kPerCollider == 0) group = GameObject::Create("Barriers")->AddComponent<CompoundBoxCollider>();
        group->AddBox(center, rotation, size);
    }
}

// One fixed step of 20 cars between 2,000 barrier boxes, each a collider of its own (0) or grouped 50 to a
// collider (1). Static colliders must cost the step nothing: both should run alike.
void BM_PhysicsStep20CarsBetweenBarriers(benchmark::State& state) {
    BenchEngine engine;
    if (!engine.booted()) {
        state.SkipWithError("the engine did not boot");
        return;
    }
    BuildTrack();
    BuildBarriers(state.range(0) != 0);
    std::vector<Car> cars = BuildField();
    // Warm-up and timed loop share this step, so the timing starts from a state reached by the
    // same work.
    auto step = [&] {
        for (const Car& car : cars) Drive(car);
        Physics::Simulate(kStep);
    };
    for (int warmUp = 0; warmUp < 250; ++warmUp) step();
    Physics::ResetStepProfile();
    for (auto _ : state) step();
    ReportStepProfile(state);
}
BENCHMARK(BM_PhysicsStep20CarsBetweenBarriers)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000)
    ->Repetitions(3);

// One fixed step of 20 cars between 2,000 barrier boxes, each car casting the AI's 7 sensor rays first.
void BM_PhysicsStep20CarsWithBarriersAndSensors(benchmark::State& state) {
    BenchEngine engine;
    if (!engine.booted()) {
        state.SkipWithError("the engine did not boot");
        return;
    }
    BuildTrack();
    BuildBarriers(state.range(0) != 0);
    std::vector<Car> cars = BuildField();
    // The three tables are read together by ray index: three rays of 18 m ahead, side by side 1 m
    // apart, two of 8 m at 30 degrees, and two of 2.5 m straight out to the sides.
    const float angles[7] = {0, 0, 0, 30, -30, 90, -90};
    const float lateral[7] = {0, 1, -1, 0, 0, 0, 0};
    const float lengths[7] = {18, 18, 18, 8, 8, 2.5f, 2.5f};
    // Passed to DoNotOptimize at the end, so the compiler cannot drop the counting as unused.
    size_t hits = 0;
    auto step = [&] {
        for (const Car& car : cars) {
            Transform* transform = car.body->transform();
            Vector3 origin = transform->position() + Vector3(0, 0.6f, 0);
            for (int r = 0; r < 7; ++r) {
                // Turns the car's forward direction about the world's up axis, not the car's own.
                Vector3 direction = Quaternion::AngleAxis(angles[r], Vector3::up) * transform->forward();
                hits += Physics::RaycastAll(origin + transform->right() * lateral[r], direction, lengths[r]).size();
            }
            Drive(car);
        }
        Physics::Simulate(kStep);
    };
    for (int warmUp = 0; warmUp < 250; ++warmUp) step();
    Physics::ResetStepProfile();
    for (auto _ : state) step();
    ReportStepProfile(state);
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_PhysicsStep20CarsWithBarriersAndSensors)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000)
    ->Repetitions(3);

// One frame of 20 cars between 2,000 grouped barrier boxes as a race plays it: each car's AI casts its
// sensor batches (7 rays at the other racers, 7 at the track), then one fixed step. The frame and step
// clocks advance as the engine advances them, so the physics brings itself up to date for rays as often
// as it does in a race. `sensors_us` is the rays' share of a frame.
void BM_SensorFrame20Cars(benchmark::State& state) {
    BenchEngine engine;
    if (!engine.booted()) {
        state.SkipWithError("the engine did not boot");
        return;
    }
    BuildTrack();
    BuildBarriers(true);
    std::vector<Car> cars = BuildField();
    const float angles[7] = {0, 0, 0, 30, -30, 90, -90};
    const float lateral[7] = {0, 1, -1, 0, 0, 0, 0};
    const float lengths[7] = {18, 18, 18, 8, 8, 2.5f, 2.5f};
    size_t hits = 0;
    double sensorSeconds = 0;
    auto frame = [&] {
        ++Time::frameCount;
        Time::fixedTime += kStep;
        const auto start = std::chrono::steady_clock::now();
        for (const Car& car : cars) {
            Transform* transform = car.body->transform();
            const Vector3 origin = transform->position() + Vector3(0, 0.6f, 0);
            // Built once for each car and used for both target sets. The hits are counted after
            // each batch, before the next one reuses the array.
            RayQuery rays[7];
            for (int r = 0; r < 7; ++r)
                rays[r] = {origin + transform->right() * lateral[r],
                           Quaternion::AngleAxis(angles[r], Vector3::up) * transform->forward(), lengths[r]};
            for (RayTargets targets : {RayTargets::Bodies, RayTargets::Static}) {
                Physics::RaycastEach(rays, car.body, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal,
                                     targets);
                for (const RayQuery& ray : rays) hits += ray.hit ? 1 : 0;
            }
        }
        // Covers building and casting the rays for all cars, but not the driving or the simulation
        // that follow.
        sensorSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const Car& car : cars) Drive(car);
        Physics::Simulate(kStep);
    };
    for (int warmUp = 0; warmUp < 250; ++warmUp) frame();
    Physics::ResetStepProfile();
    // The warm-up frames have already added their ray time, which would otherwise inflate the
    // average.
    sensorSeconds = 0;
    for (auto _ : state) frame();
    ReportStepProfile(state);
    // Averaged over timed frames: 0.6 s over 2,000 frames would read 300.
    state.counters["sensors_us"] = sensorSeconds * 1e6 / static_cast<double>(state.iterations());
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_SensorFrame20Cars)->Unit(benchmark::kMicrosecond)->Iterations(2000)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
