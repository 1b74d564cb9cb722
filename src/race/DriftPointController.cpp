/*
 * Scores one car's drifting while the race state is Racing. Update turns the body's speed into mph
 * and hands it with the frame time to Score, which lengthens the running drift, counts calm time
 * or banks the drift through SuccessfulDrift. Collisions reach Crash, which may throw the drift
 * away through FailedDrift. Both endings go through ResetDrift, so points, time, multiplier and
 * next threshold start over together.
 */
#include "race/DriftPointController.h"

#include <cmath>

#include "platform/core/TextFormat.h"
#include "platform/core/Time.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"
#include "presentation/hud/RaceUI.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

namespace {

constexpr float kPointsPerSecond = 500;
// 10 m/s reads as 22.37 mph.
constexpr float kMphPerMetreSecond = 2.237f;
constexpr float kCrashSpeed = 5;  // relative speed of a hit that ends a drift
constexpr float kCrashGrace = 1;  // seconds in which further hits are ignored

}  // namespace

PITLANE_DEFINE_TYPE(DriftPointController)

void DriftPointController::Reflect(TypeBuilder<DriftPointController>& type) {
    type.Field("drifting", &DriftPointController::drifting)
        .Field("minDriftSpeed", &DriftPointController::minDriftSpeed)
        .Field("driftSuccessTime", &DriftPointController::driftSuccessTime)
        .Field("multiplyRate", &DriftPointController::multiplyRate)
        .Field("maxMultiply", &DriftPointController::maxMultiply)
        .Field("driftMultiplier", &DriftPointController::driftMultiplier)
        .Field("lastMultiply", &DriftPointController::lastMultiply)
        .Field("totalDriftPoints", &DriftPointController::totalDriftPoints)
        .Field("currentDriftPoints", &DriftPointController::currentDriftPoints)
        .Field("currentDriftTime", &DriftPointController::currentDriftTime)
        .Field("bestDrift", &DriftPointController::bestDrift)
        .Field("longestDrift", &DriftPointController::longestDrift)
        .Field("driftSuccessCounter", &DriftPointController::driftSuccessCounter)
        .Field("lastcrash", &DriftPointController::lastcrash)
        .Field("countedLastDrift", &DriftPointController::countedLastDrift)
        .Field("countedFinalDrift", &DriftPointController::countedFinalDrift)
        .Method("SuccessfulDrift", &DriftPointController::SuccessfulDrift)
        .Method("FailedDrift", &DriftPointController::FailedDrift);
}

void DriftPointController::OnEnable() {
    // Drift scoring is for cars.
    if (GetComponent<Motorbike_Controller>()) SetEnabled(false);
}

void DriftPointController::Start() {
    controller = GetComponent<Car_Controller>();
    stats = GetComponent<Statistics>();
    rigid = GetComponent<Rigidbody>();
    // No drift is waiting to be banked yet.
    countedLastDrift = true;
    driftMultiplier = 1;
    // Despite its name this is the drift time at which the next multiplier step falls due, so it
    // starts one full step ahead.
    lastMultiply = multiplyRate;
}

// Outside the Racing state neither the drift nor the calm counter moves. Without a body the speed
// is 0, which counts as calm.
void DriftPointController::Update() {
    RaceManager* race = RaceManager::instance;
    if (!race || race->_raceState != RaceState::Racing) return;
    Rigidbody* body = rigid;
    Score(body ? body->velocity().magnitude() * kMphPerMetreSecond : 0.0f, Time::deltaTime);
}

// A frame takes one of three branches: it extends the drift, adds to the calm time, or banks a
// drift whose calm time is complete. Driving the wrong way counts as calm.
void DriftPointController::Score(float speedMph, float deltaTime) {
    Statistics* racer = stats;
    const bool wrongWay = racer && racer->goingWrongway;
    if (drifting && speedMph > minDriftSpeed && !wrongWay) {
        Car_Controller* car = controller;
        // On a penalty surface the drift is frozen: it gains no points or time, and the calm
        // counter keeps its value.
        if (car && car->onPenaltySurface) return;
        countedLastDrift = false;
        currentDriftPoints += kPointsPerSecond * deltaTime;
        currentDriftTime += deltaTime;
        // Calm time must be unbroken. Two slides less than driftSuccessTime apart are one drift,
        // keeping its points and multiplier.
        driftSuccessCounter = 0;
        // With a rate of 5 the multiplier becomes 2 once the drift passes 5 seconds, 3 past 10 and
        // 4 past 15, until maxMultiply is reached.
        if (driftMultiplier < maxMultiply && currentDriftTime > lastMultiply) {
            driftMultiplier += 1;
            lastMultiply += multiplyRate;
        }
    } else if (driftSuccessCounter < driftSuccessTime) {
        driftSuccessCounter += deltaTime;
    } else if (!countedLastDrift) {
        // Set first so that the calm frames that follow do not bank again; the next scoring frame
        // clears it.
        countedLastDrift = true;
        SuccessfulDrift();
    }
    // A drift still running (or not yet banked) at the finish counts once.
    if (racer && racer->finishedRace && currentDriftPoints > 0 && !countedFinalDrift) {
        // If the branch above has just banked the drift, its points are already 0 and this step is
        // skipped.
        countedFinalDrift = true;
        SuccessfulDrift();
    }
}

// The banner and the best score use the exact product, the total drops the fraction of the points
// first: 1234.6 points at multiplier 3 show as about 3,704 but add 3 * 1234 = 3702 to the total.
void DriftPointController::SuccessfulDrift() {
    if (currentDriftPoints <= 0) return;
    const float score = currentDriftPoints * static_cast<float>(driftMultiplier);
    longestDrift = std::max(longestDrift, currentDriftTime);
    bestDrift = std::max(bestDrift, score);
    ShowBanner("+ " + TextFormat::N0(score), Color::green);
    totalDriftPoints += static_cast<float>(driftMultiplier) * std::trunc(currentDriftPoints);
    ResetDrift();
}

void DriftPointController::FailedDrift() {
    ShowBanner("Drift Failed!", Color::red);
    ResetDrift();
}

// Leaves countedLastDrift alone. After a failed drift the calm branch may still call
// SuccessfulDrift, which finds no points and returns without a banner.
void DriftPointController::ResetDrift() {
    driftMultiplier = 1;
    currentDriftPoints = 0;
    currentDriftTime = 0;
    lastMultiply = multiplyRate;
}

void DriftPointController::OnCollisionEnter(const Collision& collision) {
    Crash(collision.relativeVelocity.magnitude(), Time::time);
}

void DriftPointController::Crash(float relativeSpeed, float now) {
    // lastcrash holds the end of the grace period: a hit at 10 s sets it to 11, and hits up to and
    // including 11 s are ignored. Each accepted hit opens a new period, whatever its speed.
    if (now <= lastcrash) return;
    lastcrash = now + kCrashGrace;
    if (currentDriftTime > 0 && relativeSpeed >= kCrashSpeed) FailedDrift();
}

void DriftPointController::ShowBanner(const std::string& text, const Color& colour) {
    // Without a HUD the banner is dropped and scoring goes on.
    if (RaceUI* ui = RaceUI::instance) StartRoutine(ui->ShowDriftRaceInfo(text, colour));
}
