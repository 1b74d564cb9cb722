#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Vector3.h"
#include "platform/physics/QueryTriggerInteraction.h"
#include "platform/physics/RaycastHit.h"

class Collider;
class Rigidbody;
class Transform;

// What a batch of rays looks at: everything, only colliders without a body (what never moves by
// itself), or only colliders on bodies.
enum class RayTargets { All, Static, Bodies };

// One ray of a batch for Physics::RaycastEach, with its answer.
struct RayQuery {
    RayQuery() = default;
    RayQuery(const Vector3& from, const Vector3& towards, float length = std::numeric_limits<float>::infinity())
        : origin(from), direction(towards), maxDistance(length) {}

    Vector3 origin;
    Vector3 direction;
    float maxDistance = std::numeric_limits<float>::infinity();
    bool hit = false;
    RaycastHit result;
};

// Where the physics steps spent their time, phase by phase, in seconds summed over `steps` steps.
struct PhysicsStepProfile {
    double sync = 0;       // bringing Bullet up to date with the scene
    double wheelRays = 0;  // body preparation, suspension rays and tyre forces
    double solver = 0;     // Bullet's step and the bodies' poses written back
    double contacts = 0;   // reading the manifolds into contacts and trigger overlaps
    double events = 0;     // trigger and collision callbacks
    uint64_t steps = 0;
    // Colliders the syncs looked at because they said they changed; static colliders that did not are never looked at.
    uint64_t changedColliders = 0;
    // Syncs that rays asked for between steps (at most one per frame or step while nothing moves).
    uint64_t querySyncs = 0;
    // Pairs of a body and a static mesh or terrain far below it whose contact search was skipped.
    uint64_t groundSkips = 0;
    // Pairs of compounds (a body and the barriers, two bodies) whose boxes were apart and whose search was skipped.
    uint64_t apartSkips = 0;
};

// World-wide physics settings and queries.
class Physics {
public:
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = ~0;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // Back to (0, -9.81, 0) at every boot.
    static inline Vector3 gravity{0, -9.81f, 0};
    // Whether queries with UseGlobal report triggers.
    static inline bool queriesHitTriggers = false;
    // Whether pairs that Bullet's contact search would find apart, changing nothing, skip it: a body high
    // above a static mesh or the terrain, and bodies and barriers whose boxes are apart with no contact
    // between them yet. Off, every pair is searched every step, with the same results.
    static inline bool skipSearchesThatFindNothing = true;

    // The nearest collider on the ray within maxDistance, on a layer of the mask.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider on the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The first of RaycastAll's hits whose collider is neither on `ignore` nor under it (a ray cast
    // from inside a vehicle), without the cost of finding everything beyond it.
    static bool RaycastPast(const Vector3& origin, const Vector3& direction, const Transform* ignore, RaycastHit& hit,
                            float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // RaycastPast's hit when it is on a body (or a collider riding on one); false when nothing is met
    // or the first thing met never moves. Far cheaper when no body lies on the ray.
    static bool RaycastPastToBody(const Vector3& origin, const Vector3& direction, const Transform* ignore,
                                  RaycastHit& hit, float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Each ray's nearest hit as Raycast finds it, but never on the colliders of `ignore` (rays cast
    // from inside a body). Meant for fans of short rays: they share one search for what lies near.
    static void RaycastEach(std::span<RayQuery> rays, const Rigidbody* ignore = nullptr,
                            int layerMask = DefaultRaycastLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                            RayTargets targets = RayTargets::All);
    static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                         int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Two colliders pass through each other (or, with false, meet again).
    static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
    static bool GetIgnoreCollision(const Collider* a, const Collider* b);

    // One physics step of `step` seconds with its trigger and collision
    // callbacks, outside the frame (the engine itself steps after FixedUpdate).
    static void Simulate(float step);

    // The step profile since boot or the last reset (empty without a physics world), and as one line:
    // "physics steps=N sync=... wheels=... solver=... contacts=... events=... ms/step raysyncs=.../step"
    // (raysyncs: how often rays between steps had the physics bring itself up to date).
    static PhysicsStepProfile StepProfile();
    static void ResetStepProfile();
    static std::string StepProfileLine();

    // Joins the physics step to the engine's frame; once, at program start.
    static void RegisterSubsystem();
};
