/*
 * Builds the standings in stages: RefreshRacerCount keeps the list of live trackers, Update copies
 * their progress into the front lines of racerRanks and sorts those, and SetCarRank turns the
 * result into ranks. The rank then feeds back into the next Update as a tie-breaker.
 * RefreshRacerCount has to run after racers appear or are knocked out, because the other two touch
 * only the first currentRacers lines.
 */
#include "race/RankManager.h"

#include <algorithm>

#include "platform/reflect/TypeBuilder.h"
#include "race/DriftPointController.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

PITLANE_DEFINE_TYPE(RankManager)

void RankManager::Reflect(TypeBuilder<RankManager>& type) {
    type.Field("racerRanks", &RankManager::racerRanks)
        .Field("totalRacers", &RankManager::totalRacers)
        .Field("currentRacers", &RankManager::currentRacers)
        .Method("RefreshRacerCount", &RankManager::RefreshRacerCount)
        .Method("SetCarRank", &RankManager::SetCarRank);
}

void RankManager::Awake() { instance = this; }

// InvokeRepeating takes the method by name, so this string has to follow a rename of SetCarRank.
void RankManager::Start() { InvokeRepeating("SetCarRank", 0.1f, 0.5f); }

// The total includes knocked-out racers, while racerStats lists only the live ones. A tracker
// already listed is not added again, so a repeated call with no change leaves the list as it was.
void RankManager::RefreshRacerCount() {
    std::vector<Statistics*> racers = Object::FindObjectsOfType<Statistics>();
    totalRacers = static_cast<int>(racers.size());
    std::vector<GameObject*> leaving;
    for (Statistics* racer : racers) {
        ProgressTracker* tracker = racer->GetComponent<ProgressTracker>();
        if (!tracker) continue;
        auto present = std::find(racerStats.begin(), racerStats.end(), tracker);
        if (racer->knockedOut) {
            if (present != racerStats.end()) {
                racerStats.erase(present);
                leaving.push_back(racer->gameObject());
            }
        } else if (present == racerStats.end()) {
            racerStats.push_back(tracker);
        }
    }
    if (racerRanks.size() > static_cast<size_t>(totalRacers)) racerRanks.resize(static_cast<size_t>(totalRacers));
    currentRacers = static_cast<int>(racerStats.size());

    // The live records are refilled from the trackers each frame, so a racer
    // leaving from anywhere but last place would lose its line: move it
    // right behind the live ones, ahead of those out before it.
    for (GameObject* racer : leaving) {
        auto line = std::find_if(racerRanks.begin(), racerRanks.end(),
                                 [&](const Ranker& record) { return record.racer.get() == racer; });
        if (line == racerRanks.end()) continue;
        Ranker record = *line;
        racerRanks.erase(line);
        // With A, B, C, D live and X already out, B leaving makes currentRacers 3. Erasing B
        // leaves A, C, D, X, and inserting at index 3 gives A, C, D, B, X.
        size_t behindLive = std::min(static_cast<size_t>(currentRacers), racerRanks.size());
        racerRanks.insert(racerRanks.begin() + static_cast<long>(behindLive), record);
    }
}

void RankManager::Update() {
    const size_t live = std::min(static_cast<size_t>(std::max(currentRacers, 0)), racerRanks.size());
    // Line k takes tracker k, whichever racer the last sort left there: racerStats itself is not
    // sorted.
    for (size_t k = 0; k < live && k < racerStats.size(); ++k) {
        ProgressTracker* tracker = racerStats[k];
        if (!tracker) continue;
        Statistics* stats = tracker->GetComponent<Statistics>();
        Ranker& record = racerRanks[k];
        record.racer = tracker->gameObject();
        // Two racers level at 50 percent with ranks 2 and 3 get 49.9998 and 49.9997, so the one
        // already ahead stays ahead instead of the two swapping.
        record.raceCompletion = tracker->raceCompletion - (stats ? static_cast<float>(stats->rank) / 10000 : 0);
        record.speedRecord = stats ? stats->speedRecord : 0;
    }
    // Only the live lines are ordered; the knocked-out ones stay behind them.
    std::stable_sort(racerRanks.begin(), racerRanks.begin() + static_cast<long>(live),
                     [](const Ranker& a, const Ranker& b) { return Ranker::Compare(b, a) < 0; });
}

void RankManager::SetCarRank() {
    RaceManager* race = RaceManager::instance;
    const size_t live = std::min(static_cast<size_t>(std::max(currentRacers, 0)), racerRanks.size());
    for (size_t k = 0; k < live; ++k) {
        GameObject* racer = racerRanks[k].racer;
        Statistics* stats = racer ? racer->GetComponent<Statistics>() : nullptr;
        if (!stats) continue;
        // In a drift race the rank is a points tier, not a place, so racers can share it: with the
        // default thresholds, 6000 points give rank 2.
        if (race && race->_raceType == RaceType::Drift) {
            DriftPointController* drift = racer->GetComponent<DriftPointController>();
            float points = drift ? drift->totalDriftPoints : 0;
            if (points >= race->goldDriftPoints)
                stats->rank = 1;
            else if (points >= race->silverDriftPoints)
                stats->rank = 2;
            else if (points >= race->bronzeDriftPoints)
                stats->rank = 3;
            else
                stats->rank = 4;
        } else {
            stats->rank = static_cast<int>(k) + 1;
        }
    }
}
