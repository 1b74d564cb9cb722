#include "app/RaceRecorder.h"

#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "race/DriftPointController.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

PITLANE_DEFINE_TYPE(RaceRecorder)

void RaceRecorder::Reflect(TypeBuilder<RaceRecorder>&) {}

float RaceRecorder::RaceTime() const { return started() ? Time::time - raceStartTime : 0; }

Routine RaceRecorder::RaceInfo(std::string info, float, Color) {
    messages.push_back({RaceTime(), info});
    co_return;
}

void RaceRecorder::FixedUpdate() { ++physicsSteps; }

void RaceRecorder::LateUpdate() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    if (!started() && race->raceStarted) {
        raceStartTime = Time::time;
        laps = race->totalLaps;
    }
    const std::vector<Statistics*> field = Object::FindObjectsOfType<Statistics>();
    for (size_t k = 0; k < field.size(); ++k) {
        Statistics* stats = field[k];
        // The field keeps its order from frame to frame, so a racer's line is nearly always the one
        // at its own place; the search is for a field that changed.
        Racer* known = k < racers.size() && racers[k].stats.get() == stats ? &racers[k] : nullptr;
        if (!known)
            for (Racer& racer : racers)
                if (racer.stats.get() == stats) known = &racer;
        if (!known) {
            racers.push_back({});
            known = &racers.back();
            known->stats = stats;
            known->player = stats->CompareTag("Player");
        }
        Racer& racer = *known;
        racer.name = stats->racerDetails.racerName;
        racer.vehicle = stats->racerDetails.vehicleName;
        racer.respawns = stats->respawns;
        racer.speedRecord = stats->speedRecord;
        // A bike's unit wins over a car's, should a racer carry both.
        if (auto* bike = stats->GetComponent<Motorbike_Controller>())
            racer.speedUnit = static_cast<int>(bike->_speedUnit);
        else if (auto* car = stats->GetComponent<Car_Controller>())
            racer.speedUnit = static_cast<int>(car->_speedUnit);
        if (auto* drift = stats->GetComponent<DriftPointController>()) racer.driftPoints = drift->totalDriftPoints;
        // Laps are timed on the race clock: the racer's own lap timer counts the time left in count-down
        // races, and a lap counted as the race ends by other means (the last rival eliminated) is no lap.
        if (stats->lap > racer.lap && !racer.finished) {
            const float now = RaceTime();
            racer.lapTimes.push_back(now - racer.lapStartedAt);
            racer.lapStartedAt = now;
            racer.lap = stats->lap;
        }
        if (stats->finishedRace && !racer.finished) {
            racer.finished = true;
            racer.finishedAt = RaceTime();
        }
        if (stats->knockedOut && !racer.knockedOut) {
            racer.knockedOut = true;
            racer.knockedOutAt = RaceTime();
        }
    }
}
