#pragma once

#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Statistics;

enum class ReplayState { Recording = 0, Playing = 1, NONE = 2 };

// The race recorder, as far as the race core uses it: it sits on the race
// controller's object, learns the racers at the start and is told when to
// stop. Recording the frames and playing them back come with the replay work.
class ReplayManager : public Behaviour {
    PITLANE_OBJECT(ReplayManager, Behaviour)
public:
    // One recorded racer.
    struct Racer {
        PITLANE_RECORD(Racer)
        Ref<Transform> racer;
    };

    static inline Ref<ReplayManager> instance;

    ReplayState replayState = ReplayState::NONE;
    std::vector<Racer> racers = std::vector<Racer>(100);
    int TotalFrames = 0;
    float ReplayPercent = 0;  // how far the playback is, for the replay screen's bar

    void Awake() override;

    void GetRacersAndStartRecording(const std::vector<Statistics*>& racersToRecord);
    void StopRecording();
};
