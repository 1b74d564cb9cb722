#pragma once

#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "race/Ranker.h"

class ProgressTracker;

// The live order of the racers. Every frame it refills one record per racer
// still in the race and sorts them best first; twice a second it writes each
// racer's position into its statistics. Records behind the live ones belong
// to knocked-out racers, the latest out first, and keep their last values.
class RankManager : public Behaviour {
    PITLANE_OBJECT(RankManager, Behaviour)
public:
    static inline Ref<RankManager> instance;
    static constexpr int kPoolSize = 100;

    std::vector<Ranker> racerRanks = std::vector<Ranker>(kPoolSize);
    std::vector<Ref<ProgressTracker>> racerStats;
    int totalRacers = 0;
    int currentRacers = 0;

    void Awake() override;
    void Start() override;
    void Update() override;

    void RefreshRacerCount();
    void SetCarRank();
};
