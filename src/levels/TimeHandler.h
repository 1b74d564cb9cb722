#pragma once

#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Text.h"

// A career level's countdown: the level's time limit counts down in game time (so it stands still while time
// is stopped), the elapsed time counts up for the result tables, and running out ends the level.
class TimeHandler : public Behaviour {
    PITLANE_OBJECT(TimeHandler, Behaviour)
public:
    static inline Ref<TimeHandler> Instance;

    Ref<Text> Showtime;
    float timeLeft = 0;
    float WatchTimeLeft = 0;
    float timestart = 0;
    bool TimeCompleteFlag = false;
    std::string time;

    void Awake() override;
    void Start() override;
    void Update() override;

    // "mm:ss": whole minutes and the rest in seconds, each rounded to at least two digits, so 59.6 s reads
    // "00:60". A time below zero reads "00:00".
    static std::string Format(float seconds);
};
