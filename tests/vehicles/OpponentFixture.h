#pragma once

#include <string>

#include "platform/core/Vector3.h"
#include "support/EngineTest.h"
#include "vehicles/OpponentControl.h"

class Car_Controller;
class Motorbike_Controller;
class RaceManager;
class Statistics;

// One AI racer at the origin facing +z with its look-ahead target in front.
// The vehicle controllers sit on an inactive object, so they never run:
// the tests set their speed read-outs and read back what the AI wrote.
class OpponentTest : public EngineTest {
protected:
    void SetUp() override;

    // The driver starts at the next frame; Hard has no throttle wander. No
    // wander of the aim point and no random rates, so every input is known.
    OpponentControl* MakeDriver(AiDifficulty difficulty = AiDifficulty::Hard);
    // Another racer (Statistics on its root) or, with racer = false, a wall.
    GameObject* MakeObstacle(const std::string& name, const Vector3& position, bool racer = true);
    // A race controller that is only there to be found: the race has started.
    RaceManager* MakeRace();
    // A trigger volume around `position`.
    GameObject* MakeVolume(const std::string& name, const Vector3& position, const std::string& tag = "Untagged");
    // Places the look-ahead target at `position`, turned `yaw` degrees.
    void AimAt(const Vector3& position, float yaw = 0);

    GameObject* controllers = nullptr;
    Car_Controller* car = nullptr;
    Motorbike_Controller* bike = nullptr;
    GameObject* racer = nullptr;
    Statistics* stats = nullptr;
    GameObject* target = nullptr;
    OpponentControl* ai = nullptr;
};
