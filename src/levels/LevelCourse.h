#pragma once

#include "platform/core/Vector3.h"
#include "platform/scene/Ref.h"
#include "race/RaceEnums.h"
#include "vehicles/OpponentCourse.h"

class GameObject;
class WaypointCircuit;

// The race AI's course in a career level, where no race controller runs: the route of the level's track,
// with a look-ahead point kept in front of the car the way a race's progress tracker keeps it, and a respawn
// onto the road where the car got to. It lets the race AI driver take a car round a level.
class LevelCourse : public OpponentCourse {
    PITLANE_OBJECT(LevelCourse, OpponentCourse)
public:
    // The look-ahead, in metres plus a share of the speed (metres per second), as in races.
    float lookAheadForTargetOffset = 20;
    float lookAheadForTargetFactor = 0.1f;
    float lookAheadForSpeedOffset = 20;
    float lookAheadForSpeedFactor = 0.5f;
    Ref<WaypointCircuit> circuit;
    float progressDistance = 0;  // grows across laps
    RoutePoint progressPoint;
    float speed = 0;  // metres per second, smoothed
    int respawns = 0;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    Transform* Target() const override;
    bool Started() const override;
    RoutePoint ProgressPoint() const override { return progressPoint; }
    float ProgressDistance() const override { return progressDistance; }
    void Respawn() override;

    // Hands a car to the race AI driver on the level's route: the player's input off, the AI driver on at
    // the given difficulty. Returns the car's course, or null for an object that is not a racer.
    static LevelCourse* DriveWithAI(GameObject* car, AiDifficulty difficulty);

private:
    // The route of the level's track (the active one), with the car put at its nearest point.
    bool FindRoute();

    Ref<Transform> target_;
    Vector3 lastPosition_;
};
