#pragma once

#include <string>
#include <vector>

#include "presentation/hud/RaceUI.h"

class Statistics;

// Stands in for the HUD in a headless race: keeps the race's info messages with their race times and
// watches every racer for laps, respawns, knock-outs and the finish, counting physics steps as it goes.
class RaceRecorder : public RaceUI {
    PITLANE_OBJECT(RaceRecorder, RaceUI)
public:
    struct Message {
        float time = 0;  // race time
        std::string text;
    };
    struct Racer {
        Ref<Statistics> stats;
        std::string name, vehicle;
        bool player = false;
        int lap = 1;
        std::vector<float> lapTimes;
        int respawns = 0;
        bool finished = false, knockedOut = false;
        float finishedAt = 0, knockedOutAt = 0;  // race times
        float lapStartedAt = 0;                  // race time the current lap began
        float speedRecord = 0;                   // summed speed-trap speeds, in the unit below
        int speedUnit = 0;                       // the racer's controller's: 0 mph, 1 km/h
        float driftPoints = 0;
    };

    std::vector<Message> messages;
    std::vector<Racer> racers;  // in the order they were first seen
    long long physicsSteps = 0;
    float raceStartTime = -1;  // game time at the start, -1 before
    int laps = 0;              // laps to race, as the race settled them at its start

    Routine RaceInfo(std::string info, float time, Color c) override;
    void FixedUpdate() override;
    void LateUpdate() override;

    float RaceTime() const;
    bool started() const { return raceStartTime >= 0; }
};
