/*
 * Orders two lines of the standings by the one number the race type ranks on.
 */
#include "race/Ranker.h"

#include <cmath>

#include "platform/reflect/TypeBuilder.h"
#include "race/RaceManager.h"

void Ranker::Reflect(TypeBuilder<Ranker>& type) {
    type.Field("racer", &Ranker::racer)
        .Field("raceCompletion", &Ranker::raceCompletion)
        .Field("speedRecord", &Ranker::speedRecord);
}

namespace {

// NaN needs a fixed place: under plain comparison it would tie with every number, and the sort in
// RankManager needs a consistent order.
int CompareFloats(float a, float b) {
    if (std::isnan(a)) return std::isnan(b) ? 0 : -1;
    if (std::isnan(b)) return 1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

// Without a race manager, completion is the key.
int Ranker::Compare(const Ranker& x, const Ranker& y) {
    RaceManager* race = RaceManager::instance;
    if (race && race->_raceType == RaceType::SpeedTrap) return CompareFloats(x.speedRecord, y.speedRecord);
    return CompareFloats(x.raceCompletion, y.raceCompletion);
}
