#pragma once

#include <string>

#include "platform/core/Color.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Car_Controller;
class Rigidbody;
class Statistics;

// A car's drift scorer: points while it slides fast enough, a multiplier that grows with the drift's
// length, the drift banked once the car has run straight for a while, and lost on a crash. The banked
// points decide the medal tier in drift races.
class DriftPointController : public Behaviour {
    PITLANE_OBJECT(DriftPointController, Behaviour)
public:
    Ref<Statistics> stats;
    Ref<Car_Controller> controller;
    Ref<Rigidbody> rigid;
    bool drifting = false;       // the car is sliding; written every frame by the vehicle controller
    float minDriftSpeed = 10;    // mph
    float driftSuccessTime = 3;  // calm seconds after which a drift is banked
    float multiplyRate = 5;      // drift seconds per multiplier step
    int maxMultiply = 10;
    int driftMultiplier = 1;
    float lastMultiply = 5;
    float totalDriftPoints = 0;
    float currentDriftPoints = 0;  // unmultiplied points of the running drift
    float currentDriftTime = 0;
    float bestDrift = 0;     // best banked drift score
    float longestDrift = 0;  // longest banked drift, seconds
    float driftSuccessCounter = 0;
    float lastcrash = 0;  // game time before which further collisions are ignored
    bool countedLastDrift = true;
    bool countedFinalDrift = false;

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;

    void SuccessfulDrift();
    void FailedDrift();

    // One frame of scoring at `speedMph`; Update feeds it the body's speed and the frame time.
    void Score(float speedMph, float deltaTime);
    // A hit at `relativeSpeed` at game time `now`.
    void Crash(float relativeSpeed, float now);

private:
    void ResetDrift();
    void ShowBanner(const std::string& text, const Color& colour);
};
