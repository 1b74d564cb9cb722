#pragma once

#include "platform/core/Vector3.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "race/RaceEnums.h"
#include "race/RoutePoint.h"

class Car_Controller;
class Motorbike_Controller;
class OpponentCourse;
class ProgressTracker;
class Rigidbody;
class Statistics;
class Transform;
struct RaycastHit;

enum class AiState { FollowingPath = 0, Overtaking = 1 };

// The AI driver of a racer. Every physics step it aims at the progress
// tracker's look-ahead point (with a slow sideways wander), eases off for
// sharp bends and spins, and writes the vehicle controller's inputs. Every
// frame seven rays look for racers and walls: it swerves, overtakes, backs
// out of walls and asks for a respawn when stuck for long. Nitro triggers
// and brake zones on the track tell it when to boost and when to slow down.
class OpponentControl : public Behaviour {
    PITLANE_OBJECT(OpponentControl, Behaviour)
public:
    AiDifficulty difficulty = AiDifficulty::Meduim;
    AiState aiState = AiState::FollowingPath;
    Ref<Statistics> stats;
    Ref<ProgressTracker> tracker;
    Ref<Car_Controller> car_controller;
    Ref<Motorbike_Controller> bike_controller;
    // Set where no race controller runs the race: stands in for it and for the progress tracker.
    Ref<OpponentCourse> course;
    float accelerationSensitivity = 1;
    float accelerationWander = 0.1f;
    float accelerationFluctationRate = 0.5f;
    float brakeSensitivity = 1;
    float steerSensitivity = 0.01f;
    float avoidanceSensitivity = 0.1f;
    float maxWanderDistance = 3;
    float wanderRate = 0.1f;
    float cautionSpeed = 0.3f;
    float overtakeStrength = 1.5f;
    float nitroProbability = 0.5f;
    float cautionAngle = 45;
    float cautionAmount = 30;
    float maxOvertakeTime = 5;
    bool randomBehaviour = true;
    float forwardDistance = 18;
    float forwardLateralDistance = 1.5f;
    float sidewayDistance = 2.5f;
    float angleDistance = 8;
    float sensorHeight = 0;
    float respawnTime = 10;
    float offRouteDistance = 30;               // metres from the own route point that count as lost
    static constexpr float kBelowRoad = 2.5f;  // metres under the own route point that count as lost
    float steerDamping = 0.5f;                 // seconds of turning beyond what the aim point asks steered against
    Ref<Transform> target;
    Ref<Transform> overtakeTarget;
    Vector3 offsetTargetPos;
    float avoidanceSteer = 0;
    float avoidOffset = 0;
    float randomValue = 0;
    float requiredSpeed = 0;
    float throttle = 0;
    float stuckTimer = 0;
    float reverseTimer = 0;
    float offRouteTimer = 0;
    float topSpeed = 0;
    float currentSpeed = 0;
    float brakeSpeed = 50;
    float overtakeCounter = 0;
    bool overtakeNow = false;
    bool reverse = false;
    bool somethingFront = false;
    bool somethingLeft = false;
    bool somethingRight = false;
    bool brakezone = false;
    static constexpr size_t kSensorRays = 7;
    // This frame's sensor rays, each with the nearest thing it saw (a racer or the track), while the
    // "ai" debug view is on.
    RayQuery sensors[kSensorRays];

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerStay(Collider* other) override;
    void OnTriggerExit(Collider* other) override;

    void SetDifficulty(AiDifficulty value);
    void RandomizeAIBehaviour();
    void FeedInput(float motor, float brake, float steer);
    void RespawnRacer();
    float PositionDifference(const Vector3& a, const Vector3& b) const;

    Routine AttemptOvertake();
    Routine Reverse();
    Routine UseNitro(float seconds);

private:
    void Sensors();
    void StuckCheck();
    void Navigate();
    void StartOvertake(Transform* racer);
    void EndOvertake();
    // The other racer a sensor hit belongs to; null for the track, ourselves and racers passing through.
    Statistics* RacerHit(const RaycastHit& hit) const;
    // The own point on the route and the distance along it, from the course or else the progress tracker;
    // false with neither.
    bool RouteProgress(RoutePoint& point, float& distance) const;
    // Radians per second the car turns (right positive) beyond the arc that would carry it through the
    // aim point, given in the car's own axes at `targetAngle` degrees: how far it is sliding round.
    float ExcessYawRate(const Rigidbody& body, const Vector3& local, float targetAngle) const;

    // Casts the sensor rays against the track (everything without a body) when the last cast is stale.
    void SenseTrack(const RayQuery (&rays)[kSensorRays], const Vector3& origin, const Vector3& forward);

    // Metres along the route a racer must gain within `respawnTime` not to be put back.
    static constexpr float kHeadway = 15;

    // Degrees between the car's nose and the route beyond which it faces the wrong way, and the seconds
    // it may do so before it is put back.
    static constexpr float kWrongWayAngle = 100;
    static constexpr float kWrongWayTime = 2;
    // Radians per second of sliding round beyond which the AI no longer brakes.
    static constexpr float kSlideYawRate = 0.5f;

    bool nitroRunning_ = false;
    float wrongWayTimer_ = 0;
    int overtakeSide_ = 0;           // +1 right, -1 left of the route; 0 until an overtake picks one
    Ref<Transform> overtakeSideOf_;  // the racer that side was picked for
    float progressMark_ = -1e9f;     // route progress when headway was last made
    float noProgressTimer_ = 0;
    Ref<Rigidbody> body_;  // the own body, which the sensor rays start inside
    // The "IgnoreCollision" layer, looked up by name on first use rather than on every sensor hit.
    mutable int ignoreLayer_ = kLayerUnresolved;
    static constexpr int kLayerUnresolved = -2;
    // The last cast against the track: where from, which way, how many frames ago (0: never), and
    // each ray's distance to the track (-1: none in reach).
    Vector3 trackOrigin_, trackForward_;
    int trackFrames_ = 0;
    float trackDistance_[kSensorRays] = {};
};
