/*
 * Answers ray queries and drives the physics step for the rest of the program by handing the work
 * to the current PhysicsWorld. A single query goes through Prepare, which rejects unusable rays,
 * fills the filter and syncs the world; then through one of the world's searches; and FillHit
 * turns the result into a RaycastHit. RaycastEach checks its rays the same way but syncs once for
 * the whole batch. Without a world, queries report nothing and steps do nothing. RegisterSubsystem
 * ties the world's boot, step and shutdown to the engine.
 */
#include "platform/physics/Physics.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/system/SubsystemRegistry.h"

namespace {

// Long enough for any track; Bullet's rays need an end point.
constexpr float kLongestRay = 100000;

// Checks and shapes one ray; brings the physics up to date for it unless the caller does that once for a batch.
bool Prepare(const Vector3& direction, float maxDistance, QueryTriggerInteraction triggers, Vector3& unit,
             float& length, PhysicsWorld::RayFilter& filter, int layerMask, bool sync = true) {
    PhysicsWorld* world = PhysicsWorld::Get();
    // Refuses a direction shorter than about 1e-6, which has no usable heading. The distance test
    // is written as a negation so that NaN fails it too.
    if (!world || direction.sqrMagnitude() < 1e-12f || !(maxDistance > 0)) return false;
    unit = direction.normalized();
    // The default distance is infinity, and infinity times a zero component of the direction would
    // make the end point NaN. The cap keeps it finite.
    length = std::min(maxDistance, kLongestRay);
    filter.layerMask = layerMask;
    // An explicit Collide wins over the global switch, which counts only under UseGlobal. Any
    // other value leaves triggers out.
    filter.hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                         (triggers == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
    if (sync) world->SyncForQuery();
    return true;
}

}  // namespace

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    Vector3 unit;
    float length = 0;
    PhysicsWorld::RayFilter filter;
    if (!Prepare(direction, maxDistance, triggers, unit, length, filter, layerMask)) return false;
    PhysicsWorld::RayResult result;
    // On a miss `hit` keeps whatever the caller had in it, so it is meaningful only after true.
    if (!PhysicsWorld::Get()->RayClosest(origin, origin + unit * length, filter, result)) return false;
    PhysicsWorld::FillHit(result, hit);
    return true;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits;
    Vector3 unit;
    float length = 0;
    PhysicsWorld::RayFilter filter;
    if (!Prepare(direction, maxDistance, triggers, unit, length, filter, layerMask)) return hits;
    for (const PhysicsWorld::RayResult& result : PhysicsWorld::Get()->RayAll(origin, origin + unit * length, filter)) {
        RaycastHit hit;
        PhysicsWorld::FillHit(result, hit);
        hits.push_back(hit);
    }
    return hits;
}

namespace {
// Shared by RaycastPast and RaycastPastToBody, which differ only in `bodiesOnly`. Whatever belongs
// to `ignore` is passed over inside the world's search, not filtered here afterwards.
bool FirstPast(const Vector3& origin, const Vector3& direction, const Transform* ignore, RaycastHit& hit,
               float maxDistance, int layerMask, QueryTriggerInteraction triggers, bool bodiesOnly) {
    Vector3 unit;
    float length = 0;
    PhysicsWorld::RayFilter filter;
    if (!Prepare(direction, maxDistance, triggers, unit, length, filter, layerMask)) return false;
    PhysicsWorld::RayResult result;
    if (!PhysicsWorld::Get()->RayFirstOutside(origin, origin + unit * length, filter, ignore, result, bodiesOnly))
        return false;
    PhysicsWorld::FillHit(result, hit);
    return true;
}
}  // namespace

bool Physics::RaycastPast(const Vector3& origin, const Vector3& direction, const Transform* ignore, RaycastHit& hit,
                          float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    return FirstPast(origin, direction, ignore, hit, maxDistance, layerMask, triggers, false);
}

bool Physics::RaycastPastToBody(const Vector3& origin, const Vector3& direction, const Transform* ignore,
                                RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    return FirstPast(origin, direction, ignore, hit, maxDistance, layerMask, triggers, true);
}

void Physics::RaycastEach(std::span<RayQuery> rays, const Rigidbody* ignore, int layerMask,
                          QueryTriggerInteraction triggers, RayTargets targets) {
    // Kept between calls: every AI driver casts a batch or two each frame.
    static std::vector<PhysicsWorld::RaySegment> segments;
    // For each accepted ray, its place in `rays`. If the second of three rays has no direction,
    // this holds 0 and 2, and results[1] belongs to rays[2].
    static std::vector<size_t> asked;
    static std::vector<PhysicsWorld::RayResult> results;
    segments.clear();
    asked.clear();
    PhysicsWorld::RayFilter filter;
    for (size_t k = 0; k < rays.size(); ++k) {
        RayQuery& ray = rays[k];
        // Cleared before the check, so a rejected ray reads as a miss even when the caller reuses
        // its queries.
        ray.hit = false;
        Vector3 unit;
        float length = 0;
        // Every accepted ray writes the same mask and trigger choice into the one filter, so it
        // serves the whole batch.
        if (!Prepare(ray.direction, ray.maxDistance, triggers, unit, length, filter, layerMask, false)) continue;
        segments.push_back({ray.origin, ray.origin + unit * length});
        asked.push_back(k);
    }
    // Also covers a missing world: Prepare then refuses every ray, so past this point the world is
    // there.
    if (segments.empty()) return;
    // Nothing can move between the rays of one batch: one sync serves them all.
    PhysicsWorld* world = PhysicsWorld::Get();
    world->SyncForQuery();
    filter.ignore = world->BodyObject(ignore);
    filter.targets = targets;
    // Overwrites what the last batch left, so a ray that meets nothing keeps a null collider and
    // counts as a miss below.
    results.assign(segments.size(), PhysicsWorld::RayResult{});
    world->RayClosestEach(segments, filter, results);
    for (size_t i = 0; i < asked.size(); ++i) {
        RayQuery& ray = rays[asked[i]];
        ray.hit = results[i].collider != nullptr;
        if (ray.hit) PhysicsWorld::FillHit(results[i], ray.result);
    }
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, int layerMask,
                       QueryTriggerInteraction triggers) {
    // The segment's length is the distance limit, so nothing beyond `end` is met. When both ends
    // coincide the direction is zero and the answer is false.
    return Raycast(start, end - start, hit, (end - start).magnitude(), layerMask, triggers);
}

void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (PhysicsWorld* world = PhysicsWorld::Get()) world->SetIgnoreCollision(a, b, ignore);
}

bool Physics::GetIgnoreCollision(const Collider* a, const Collider* b) {
    PhysicsWorld* world = PhysicsWorld::Get();
    return world && world->IgnoresCollision(a, b);
}

void Physics::Simulate(float step) {
    // A zero, negative or NaN step is dropped before it reaches the world.
    if (PhysicsWorld* world = PhysicsWorld::Get(); world && step > 0) world->Step(step);
}

void Physics::RegisterSubsystem() {
    SubsystemRegistry::Subsystem physics;
    physics.name = "physics";
    physics.boot = [] { PhysicsWorld::Boot(); };
    physics.fixedStep = [] {
        // The world is looked up at each step, not captured, because it does not exist yet when
        // the subsystem is registered.
        if (PhysicsWorld* world = PhysicsWorld::Get()) world->Step(Time::fixedDeltaTime);
    };
    physics.shutdown = [] { PhysicsWorld::Shutdown(); };
    SubsystemRegistry::Add(std::move(physics));
}

PhysicsStepProfile Physics::StepProfile() {
    PhysicsWorld* world = PhysicsWorld::Get();
    return world ? world->profile() : PhysicsStepProfile{};
}

void Physics::ResetStepProfile() {
    if (PhysicsWorld* world = PhysicsWorld::Get()) world->ResetProfile();
}

std::string Physics::StepProfileLine() {
    const PhysicsStepProfile profile = StepProfile();
    // Turns summed seconds into milliseconds per step: 0.5 s of solver time over 250 steps gives
    // 0.5 * (1000 / 250) = 2 ms. Before the first step it is 0, which avoids a division by zero.
    const double perStep = profile.steps > 0 ? 1000.0 / static_cast<double>(profile.steps) : 0.0;
    char line[256];
    std::snprintf(
        line, sizeof line,
        "physics steps=%llu sync=%.4f wheels=%.4f solver=%.4f contacts=%.4f events=%.4f ms/step "
        "raysyncs=%.2f/step",
        static_cast<unsigned long long>(profile.steps), profile.sync * perStep, profile.wheelRays * perStep,
        profile.solver * perStep, profile.contacts * perStep, profile.events * perStep,
        profile.steps > 0 ? static_cast<double>(profile.querySyncs) / static_cast<double>(profile.steps) : 0.0);
    return line;
}
