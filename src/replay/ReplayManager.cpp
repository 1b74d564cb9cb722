#include "replay/ReplayManager.h"

#include "platform/reflect/TypeBuilder.h"
#include "race/Statistics.h"

void ReplayManager::Racer::Reflect(TypeBuilder<Racer>& type) { type.Field("racer", &Racer::racer); }

PITLANE_DEFINE_TYPE(ReplayManager)

void ReplayManager::Reflect(TypeBuilder<ReplayManager>& type) {
    type.Field("replayState", &ReplayManager::replayState)
        .Field("racers", &ReplayManager::racers)
        .Field("TotalFrames", &ReplayManager::TotalFrames)
        .Method("StopRecording", &ReplayManager::StopRecording);
}

void ReplayManager::Awake() {
    instance = this;
    replayState = ReplayState::NONE;
}

void ReplayManager::GetRacersAndStartRecording(const std::vector<Statistics*>& racersToRecord) {
    racers.resize(racersToRecord.size());
    for (size_t k = 0; k < racersToRecord.size(); ++k) racers[k].racer = racersToRecord[k]->transform();
    replayState = ReplayState::Recording;
}

void ReplayManager::StopRecording() { replayState = ReplayState::NONE; }
