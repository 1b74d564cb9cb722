#include "vehicles/OpponentControl.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/DebugLines.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/Transform.h"
#include "race/Brakezone.h"
#include "race/DriftPointController.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/OpponentCourse.h"

PITLANE_DEFINE_TYPE(OpponentControl)

void OpponentControl::Reflect(TypeBuilder<OpponentControl>& type) {
    type.Field("difficulty", &OpponentControl::difficulty)
        .Field("aiState", &OpponentControl::aiState)
        .Field("stats", &OpponentControl::stats)
        .Field("car_controller", &OpponentControl::car_controller)
        .Field("bike_controller", &OpponentControl::bike_controller)
        .Field("accelerationSensitivity", &OpponentControl::accelerationSensitivity)
        .Field("accelerationWander", &OpponentControl::accelerationWander)
        .Field("accelerationFluctationRate", &OpponentControl::accelerationFluctationRate)
        .Field("brakeSensitivity", &OpponentControl::brakeSensitivity)
        .Field("steerSensitivity", &OpponentControl::steerSensitivity)
        .Field("avoidanceSensitivity", &OpponentControl::avoidanceSensitivity)
        .Field("maxWanderDistance", &OpponentControl::maxWanderDistance)
        .Field("wanderRate", &OpponentControl::wanderRate)
        .Field("cautionSpeed", &OpponentControl::cautionSpeed)
        .Field("overtakeStrength", &OpponentControl::overtakeStrength)
        .Field("nitroProbability", &OpponentControl::nitroProbability)
        .Field("cautionAngle", &OpponentControl::cautionAngle)
        .Field("cautionAmount", &OpponentControl::cautionAmount)
        .Field("maxOvertakeTime", &OpponentControl::maxOvertakeTime)
        .Field("randomBehaviour", &OpponentControl::randomBehaviour)
        .Field("forwardDistance", &OpponentControl::forwardDistance)
        .Field("forwardLateralDistance", &OpponentControl::forwardLateralDistance)
        .Field("sidewayDistance", &OpponentControl::sidewayDistance)
        .Field("angleDistance", &OpponentControl::angleDistance)
        .Field("sensorHeight", &OpponentControl::sensorHeight)
        .Field("respawnTime", &OpponentControl::respawnTime)
        .Field("offRouteDistance", &OpponentControl::offRouteDistance)
        .Field("offRouteTimer", &OpponentControl::offRouteTimer)
        .Field("steerDamping", &OpponentControl::steerDamping)
        .Field("target", &OpponentControl::target)
        .Field("overtakeTarget", &OpponentControl::overtakeTarget)
        .Field("offsetTargetPos", &OpponentControl::offsetTargetPos)
        .Field("avoidanceSteer", &OpponentControl::avoidanceSteer)
        .Field("avoidOffset", &OpponentControl::avoidOffset)
        .Field("randomValue", &OpponentControl::randomValue)
        .Field("requiredSpeed", &OpponentControl::requiredSpeed)
        .Field("throttle", &OpponentControl::throttle)
        .Field("stuckTimer", &OpponentControl::stuckTimer)
        .Field("reverseTimer", &OpponentControl::reverseTimer)
        .Field("topSpeed", &OpponentControl::topSpeed)
        .Field("currentSpeed", &OpponentControl::currentSpeed)
        .Field("brakeSpeed", &OpponentControl::brakeSpeed)
        .Field("overtakeCounter", &OpponentControl::overtakeCounter)
        .Field("overtakeNow", &OpponentControl::overtakeNow)
        .Field("reverse", &OpponentControl::reverse)
        .Field("somethingFront", &OpponentControl::somethingFront)
        .Field("somethingLeft", &OpponentControl::somethingLeft)
        .Field("somethingRight", &OpponentControl::somethingRight)
        .Field("brakezone", &OpponentControl::brakezone)
        .Method("RandomizeAIBehaviour", &OpponentControl::RandomizeAIBehaviour)
        .Method("RespawnRacer", &OpponentControl::RespawnRacer)
        .Method("AttemptOvertake", &OpponentControl::AttemptOvertake)
        .Method("Reverse", &OpponentControl::Reverse)
        .Method("UseNitro", &OpponentControl::UseNitro);
}

void OpponentControl::Awake() {
    stats = GetComponent<Statistics>();
    tracker = GetComponent<ProgressTracker>();
    car_controller = GetComponent<Car_Controller>();
    bike_controller = GetComponent<Motorbike_Controller>();
    course = GetComponent<OpponentCourse>();
    randomValue = Random::value() * 100;
}

void OpponentControl::Start() {
    SetDifficulty(difficulty);
    RandomizeAIBehaviour();
}

void OpponentControl::SetDifficulty(AiDifficulty value) {
    difficulty = value;
    switch (value) {
        case AiDifficulty::Custom:
            break;
        case AiDifficulty::Easy:
            accelerationSensitivity = 0.5f;
            brakeSensitivity = 0.5f;
            accelerationWander = Random::Range(0.5f, 0.75f);
            nitroProbability = Random::Range(0.0f, 0.25f);
            break;
        case AiDifficulty::Meduim:
            accelerationSensitivity = 0.8f;
            brakeSensitivity = 0.8f;
            accelerationWander = Random::Range(0.1f, 0.25f);
            nitroProbability = Random::Range(0.25f, 0.75f);
            break;
        case AiDifficulty::Hard:
            accelerationSensitivity = 1;
            brakeSensitivity = 1;
            accelerationWander = 0;
            nitroProbability = Random::Range(0.5f, 1.0f);
            break;
    }
}

void OpponentControl::RandomizeAIBehaviour() {
    if (!randomBehaviour) return;
    wanderRate = Random::Range(0.01f, 0.25f);
    accelerationFluctationRate = Random::Range(0.1f, 1.0f);
}

// --- per frame: sensors and the stuck check -------------------------------------------

void OpponentControl::Update() {
    Sensors();
    StuckCheck();
}

Statistics* OpponentControl::RacerHit(const RaycastHit& hit) const {
    if (!hit.collider || !hit.transform) return nullptr;
    if (ignoreLayer_ == kLayerUnresolved) ignoreLayer_ = LayerMask::NameToLayer("IgnoreCollision");
    if (hit.collider->gameObject()->layer == ignoreLayer_) return nullptr;
    Statistics* owner = Statistics::OwnerOf(hit.transform);
    return owner && owner->gameObject() != gameObject() ? owner : nullptr;
}

void OpponentControl::Sensors() {
    avoidanceSteer = 0;
    somethingFront = somethingLeft = somethingRight = false;

    Transform* self = transform();
    const Vector3 origin = self->position() + Vector3(0, sensorHeight, 0);
    const Vector3 forward = self->forward();
    const Vector3 right = self->right();
    const Vector3 up = self->up();

    // Diagonals, then sideways; a later ray's swerve replaces an earlier one's.
    struct SideRay {
        float angle;
        float length;
    };
    const SideRay sideRays[] = {
        {30, angleDistance}, {-30, angleDistance}, {90, sidewayDistance}, {-90, sidewayDistance}};
    // Three rays ahead, then the side rays. They start inside the own body; only what lies beyond it counts.
    RayQuery rays[kSensorRays] = {{origin, forward, forwardDistance},
                                  {origin + right * forwardLateralDistance, forward, forwardDistance},
                                  {origin - right * forwardLateralDistance, forward, forwardDistance}};
    // Each side ray turns the heading about the car's up axis by a fixed angle: the turns about the
    // vertical hold their half-angle sines (y) and cosines (w), worked out once as AngleAxis does.
    static const Quaternion turns[4] = {
        Quaternion::AngleAxis(sideRays[0].angle, Vector3::up), Quaternion::AngleAxis(sideRays[1].angle, Vector3::up),
        Quaternion::AngleAxis(sideRays[2].angle, Vector3::up), Quaternion::AngleAxis(sideRays[3].angle, Vector3::up)};
    const Vector3 axis = up.normalized();
    for (size_t k = 0; k < 4; ++k) {
        const Quaternion turn = axis == Vector3::zero ? Quaternion::identity
                                                      : Quaternion{axis.x * turns[k].y, axis.y * turns[k].y,
                                                                   axis.z * turns[k].y, turns[k].w};
        rays[3 + k] = {origin, turn * forward, sideRays[k].length};
    }
    if (!body_) body_ = GetComponent<Rigidbody>();
    SenseTrack(rays, origin, forward);
    // Racers move: they are looked for every frame.
    Physics::RaycastEach(rays, body_, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal,
                         RayTargets::Bodies);

    // What is nearest on a ray: a body it met before the track, or the track.
    auto seen = [&](size_t k) { return rays[k].hit || trackDistance_[k] >= 0; };
    auto racerFirst = [&](size_t k) -> Statistics* {
        const bool bodyFirst = rays[k].hit && (trackDistance_[k] < 0 || rays[k].result.distance < trackDistance_[k]);
        return bodyFirst ? RacerHit(rays[k].result) : nullptr;
    };
    if (seen(0)) {
        somethingFront = true;
        if (Statistics* racer = racerFirst(0)) StartOvertake(racer->transform());
    }
    if (seen(1) || seen(2)) somethingFront = true;
    for (size_t k = 0; k < 4; ++k) {
        if (!seen(3 + k)) continue;
        const bool toTheRight = sideRays[k].angle > 0;
        (toTheRight ? somethingRight : somethingLeft) = true;
        if (racerFirst(3 + k)) avoidanceSteer = (toTheRight ? -0.5f : 0.5f) * avoidanceSensitivity;
    }
    if (DebugLines::IsOn("ai"))
        for (size_t k = 0; k < kSensorRays; ++k) {
            sensors[k] = rays[k];
            sensors[k].hit = seen(k);
            float nearest = trackDistance_[k] >= 0 ? trackDistance_[k] : rays[k].maxDistance;
            if (rays[k].hit) nearest = std::min(nearest, rays[k].result.distance);
            sensors[k].result.distance = nearest;
        }
}

void OpponentControl::SenseTrack(const RayQuery (&rays)[kSensorRays], const Vector3& origin, const Vector3& forward) {
    // The track stands still: what the rays meet of it only changes as the car moves or turns, so
    // they go out again after a little of either (and now and then regardless).
    constexpr float kRecastDistance = 6;
    constexpr float kRecastAngle = 6;
    constexpr int kRecastFrames = 20;
    const bool fresh = trackFrames_ > 0 && trackFrames_ < kRecastFrames &&
                       (origin - trackOrigin_).sqrMagnitude() < kRecastDistance * kRecastDistance &&
                       Vector3::Angle(forward, trackForward_) < kRecastAngle;
    if (fresh) {
        ++trackFrames_;
        return;
    }
    RayQuery track[kSensorRays];
    std::copy(std::begin(rays), std::end(rays), std::begin(track));
    Physics::RaycastEach(track, body_, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal,
                         RayTargets::Static);
    for (size_t k = 0; k < kSensorRays; ++k) trackDistance_[k] = track[k].hit ? track[k].result.distance : -1;
    trackOrigin_ = origin;
    trackForward_ = forward;
    trackFrames_ = 1;
}

void OpponentControl::StuckCheck() {
    RaceManager* race = RaceManager::instance;
    const bool started = course ? course->Started() : race && race->raceStarted;
    if (!started || !stats || stats->finishedRace || stats->knockedOut) return;
    if (currentSpeed <= 3) {
        stuckTimer += Time::deltaTime;
        if (stuckTimer >= 3 && !reverse && somethingFront) StartRoutine(Reverse());
    } else {
        stuckTimer = 0;
    }
    if (stuckTimer >= respawnTime) RespawnRacer();

    // A racer that left the route (down an embankment, say) can keep moving without ever finding its
    // way back, so it is never "stuck": put it back once it has been far from its own route point as
    // long as a stuck racer would wait.
    // Below the road (slipped under its edge onto the ground beneath) the wheels may still spin fast enough
    // not to count as stuck, and the route point is near overhead: lost as well.
    RoutePoint point;
    float progress = 0;
    const bool onRoute = RouteProgress(point, progress);
    const bool lost = onRoute && (Vector3::Distance(transform()->position(), point.position) > offRouteDistance ||
                                  transform()->position().y < point.position.y - kBelowRoad);
    offRouteTimer = lost ? offRouteTimer + Time::deltaTime : 0;
    if (offRouteTimer >= respawnTime) RespawnRacer();

    // A racer spun round to face back down the route turns about at full lock across the road, which on a
    // banking or among other cars takes many seconds, often ending against the wall or stalled on the
    // slope: put it back on the road facing the right way instead.
    // (The tracker's point is read afresh, since a respawn above may have moved it; a course gives its own.)
    if (onRoute) {
        const Vector3 routeDirection = course ? point.direction : tracker->progressPoint.direction;
        const bool facingBack = Vector3::Angle(routeDirection, transform()->forward()) > kWrongWayAngle;
        wrongWayTimer_ = facingBack ? wrongWayTimer_ + Time::deltaTime : 0;
        if (wrongWayTimer_ >= kWrongWayTime) RespawnRacer();
    }

    // Nor is a racer that keeps moving without getting anywhere: out beyond a barrier, scraping along a
    // wall the wrong way, or backing out again and again. No headway along the route for as long as a
    // stuck racer would wait puts it back too.
    if (onRoute) {
        if (progress >= progressMark_ + kHeadway) {
            progressMark_ = progress;
            noProgressTimer_ = 0;
        } else {
            noProgressTimer_ += Time::deltaTime;
        }
        if (noProgressTimer_ >= respawnTime) RespawnRacer();
    }
}

void OpponentControl::RespawnRacer() {
    stuckTimer = 0;
    offRouteTimer = 0;
    noProgressTimer_ = 0;
    wrongWayTimer_ = 0;
    progressMark_ = -1e9f;  // measured afresh from wherever it is put back
    // Put back on the road facing the route, it has nothing to back out of or to pass: a reverse still
    // running would drive it backwards into the racers behind.
    reverse = false;
    reverseTimer = 0;
    if (aiState == AiState::Overtaking) EndOvertake();
    if (OpponentCourse* own = course) {
        own->Respawn();
        return;
    }
    RaceManager* race = RaceManager::instance;
    if (race && stats) race->RespawnRacer(transform(), stats->lastPassedNode, 3);
}

bool OpponentControl::RouteProgress(RoutePoint& point, float& distance) const {
    if (OpponentCourse* own = course) {
        point = own->ProgressPoint();
        distance = own->ProgressDistance();
        return true;
    }
    if (!tracker) return false;
    point = tracker->progressPoint;
    distance = tracker->progressDistance;
    return true;
}

float OpponentControl::PositionDifference(const Vector3& a, const Vector3& b) const { return Vector3::Distance(a, b); }

// --- per physics step: navigation -----------------------------------------------------

void OpponentControl::FixedUpdate() {
    if (!stats) return;
    if (Car_Controller* car = car_controller) {
        currentSpeed = car->currentSpeed;
        topSpeed = car->topSpeed;
    } else if (Motorbike_Controller* bike = bike_controller) {
        currentSpeed = bike->currentSpeed;
        topSpeed = bike->topSpeed;
    }
    if (brakezone || stats->knockedOut) topSpeed = brakeSpeed;
    Navigate();
}

void OpponentControl::Navigate() {
    target = course ? Ref<Transform>(course->Target()) : stats->target;
    if (!target) return;
    Transform* self = transform();

    // Ease off ahead of a sharp bend, or while spinning.
    const float approachAngle = Vector3::Angle(target->forward(), self->forward());
    const Rigidbody* body = GetComponent<Rigidbody>();
    const float spinAngle = body ? body->angularVelocity().magnitude() * cautionAmount : 0.0f;
    const float caution = Mathf::Clamp01(Mathf::InverseLerp(0, cautionAngle, Mathf::Max(spinAngle, approachAngle)));
    requiredSpeed = Mathf::Lerp(topSpeed, topSpeed * cautionSpeed, caution);

    const float offset = aiState == AiState::Overtaking
                             ? avoidOffset
                             : maxWanderDistance * (2 * Mathf::PerlinNoise(Time::time * wanderRate, randomValue) - 1);
    offsetTargetPos = target->position() + target->right() * offset;

    const Vector3 local = self->InverseTransformPoint(offsetTargetPos);
    const float targetAngle = Mathf::Atan2(local.x, local.z) * Mathf::Rad2Deg;
    const float slide = body ? ExcessYawRate(*body, local, targetAngle) : 0.0f;

    const float sensitivity = requiredSpeed < currentSpeed ? brakeSensitivity : accelerationSensitivity;
    const float fluctuation = Mathf::PerlinNoise(Time::time * accelerationFluctationRate, randomValue);
    throttle = Mathf::Clamp((requiredSpeed - currentSpeed) * sensitivity, -1, 1) *
               ((1 - accelerationWander) + fluctuation * accelerationWander);
    // Braking a car that is already sliding round locks it into the spin: lift off instead. A racer
    // scoring drifts keeps the slide, whose points are in it.
    const DriftPointController* drift = GetComponent<DriftPointController>();
    const bool scoresDrifts = drift && drift->enabled();
    if (!scoresDrifts && throttle < 0 && Mathf::Abs(slide) > kSlideYawRate) throttle = 0;

    // Steering at the aim point alone overshoots at speed: after a knock or a swerve the car swings
    // past the line, further each time, until it spins. Turning faster than the aim point asks is
    // steered against (but not by a racer scoring drifts).
    const float damping = scoresDrifts ? 0.0f : steerDamping;
    const float steer = Mathf::Clamp((targetAngle - damping * slide * Mathf::Rad2Deg) * steerSensitivity, -1, 1);

    FeedInput(throttle, throttle, steer);
}

float OpponentControl::ExcessYawRate(const Rigidbody& body, const Vector3& local, float targetAngle) const {
    const Transform* self = transform();
    const float yawRate = Vector3::Dot(body.angularVelocity(), self->up());
    // Driving an arc through the aim point at the present speed turns the car at 2 v sin(a) / d.
    const float forwardSpeed = Vector3::Dot(body.velocity(), self->forward());
    const float distance = Mathf::Max(local.magnitude(), 1.0f);
    return yawRate - 2 * forwardSpeed * Mathf::Sin(targetAngle * Mathf::Deg2Rad) / distance;
}

void OpponentControl::FeedInput(float motor, float brake, float steer) {
    float motorInput = Mathf::Clamp(motor, 0, 1);
    float brakeInput = -Mathf::Clamp(brake, -1, 0);
    float steerInput = avoidanceSteer + steer + avoidanceSteer;
    if (reverse) {
        // Stopped under brake the controller drives backwards; the wheels point the other way.
        motorInput = 0;
        brakeInput = 1;
        steerInput = avoidanceSteer - steer + avoidanceSteer;
    }
    if (Car_Controller* car = car_controller) {
        car->motorInput = motorInput;
        car->brakeInput = brakeInput;
        car->steerInput = steerInput;
        car->handbrakeInput = 0;
    }
    if (Motorbike_Controller* bike = bike_controller) {
        bike->motorInput = motorInput;
        bike->brakeInput = brakeInput;
        bike->steerInput = steerInput;
    }
}

// --- overtaking, reversing, nitro -----------------------------------------------------

void OpponentControl::StartOvertake(Transform* racer) {
    overtakeTarget = racer;
    if (aiState != AiState::Overtaking) StartRoutine(AttemptOvertake());
}

void OpponentControl::EndOvertake() {
    overtakeSide_ = 0;
    overtakeNow = false;
    aiState = AiState::FollowingPath;
    overtakeCounter = 0;
}

Routine OpponentControl::AttemptOvertake() {
    aiState = AiState::Overtaking;
    overtakeNow = true;
    while (overtakeNow) {
        overtakeCounter += Time::deltaTime;
        Transform* self = transform();
        if (overtakeCounter <= maxOvertakeTime) {
            if (Transform* other = overtakeTarget) {
                const Vector3 local = self->InverseTransformPoint(other->position());
                // The side is taken once per racer passed. Chosen afresh every frame it flips each time
                // the other car crosses the nose, and the car weaves after it until it spins.
                if (overtakeSide_ == 0 || overtakeSideOf_.get() != other) {
                    overtakeSide_ = Mathf::Atan2(local.x, local.z) >= 0 ? -1 : 1;
                    overtakeSideOf_ = other;
                }
                avoidOffset = overtakeStrength * static_cast<float>(overtakeSide_);
            }
        } else {
            EndOvertake();
        }
        if (Transform* other = overtakeTarget) {
            const Vector3 toOther = other->position() - self->position();
            const float distance = toOther.magnitude();
            if ((Vector3::Angle(self->forward(), toOther) > 90 && distance > 5) || distance > 20) EndOvertake();
        }
        // Leave at once, so a new overtake never runs beside this one.
        if (!overtakeNow) co_return;
        co_await Wait::NextFrame();
    }
}

Routine OpponentControl::Reverse() {
    reverse = true;
    while (reverse) {
        if (reverseTimer < 3) {
            reverseTimer += Time::deltaTime;
        } else {
            reverse = false;
            reverseTimer = 0;
            co_return;
        }
        co_await Wait::NextFrame();
    }
}

Routine OpponentControl::UseNitro(float seconds) {
    if (!enabled() || (stats && stats->knockedOut)) co_return;
    if (Ref<Car_Controller> car = car_controller) {
        if (car->usingNitro) co_return;
        // Never boost into something ahead.
        car->usingNitro = !somethingFront;
        nitroRunning_ = true;
        co_await Wait::Seconds(seconds);
        nitroRunning_ = false;
        if (car) car->usingNitro = false;
    } else if (Ref<Motorbike_Controller> bike = bike_controller) {
        if (bike->usingNitro) co_return;
        bike->usingNitro = true;
        nitroRunning_ = true;
        co_await Wait::Seconds(seconds);
        nitroRunning_ = false;
        if (bike) bike->usingNitro = false;
    }
}

void OpponentControl::OnDisable() {
    // Deactivating the racer stops the routines; leave no manoeuvre or boost stuck on.
    if (aiState == AiState::Overtaking) EndOvertake();
    reverse = false;
    reverseTimer = 0;
    if (nitroRunning_) {
        nitroRunning_ = false;
        if (Car_Controller* car = car_controller) car->usingNitro = false;
        if (Motorbike_Controller* bike = bike_controller) bike->usingNitro = false;
    }
}

void OpponentControl::OnCollisionEnter(const Collision& collision) {
    if (!collision.transform) return;
    Statistics* owner = Statistics::OwnerOf(collision.transform);
    if (!owner || owner->gameObject() == gameObject()) return;
    Transform* other = owner->transform();
    const Vector3 toOther = other->position() - transform()->position();
    if (Vector3::Angle(transform()->forward(), toOther) < 90) StartOvertake(other);
}

void OpponentControl::OnTriggerEnter(Collider* other) {
    if (!other) return;
    if (other->CompareTag("NitroTrigger") && Random::Range(0.0f, 1.0f) <= nitroProbability) StartRoutine(UseNitro(5));
    if (auto* zone = other->GetComponent<Brakezone>()) {
        brakezone = true;
        brakeSpeed = zone->targetSpeed;
    }
}

void OpponentControl::OnTriggerStay(Collider* other) {
    if (!other) return;
    if (auto* zone = other->GetComponent<Brakezone>()) {
        brakezone = true;
        brakeSpeed = zone->targetSpeed;
    }
}

void OpponentControl::OnTriggerExit(Collider* other) {
    if (other && other->GetComponent<Brakezone>()) brakezone = false;
}
