/*
 * Describes the race results to the reflection layer as pairs of a name and a member, one set for
 * the whole race and one each for the racers and messages it lists. The names and their order
 * shape the results file, so renaming or moving a call changes what a reader of that file finds.
 */
#include "app/RaceCommandResult.h"

#include <cmath>

#include "platform/reflect/TypeBuilder.h"

void RaceCommandResult::Reflect(TypeBuilder<RaceCommandResult>& type) {
    type.Field("track", &RaceCommandResult::track)
        .Field("type", &RaceCommandResult::type)
        .Field("laps", &RaceCommandResult::laps)
        .Field("seed", &RaceCommandResult::seed)
        .Field("decided", &RaceCommandResult::decided)
        .Field("simulatedSeconds", &RaceCommandResult::simulatedSeconds)
        .Field("wallSeconds", &RaceCommandResult::wallSeconds)
        .Field("loadSeconds", &RaceCommandResult::loadSeconds)
        .Field("physicsSteps", &RaceCommandResult::physicsSteps)
        .Field("racers", &RaceCommandResult::racers)
        .Field("messages", &RaceCommandResult::messages);
}

void RaceCommandResult::Racer::Reflect(TypeBuilder<RaceCommandResult::Racer>& type) {
    type.Field("position", &Racer::position)
        .Field("name", &Racer::name)
        .Field("vehicle", &Racer::vehicle)
        .Field("player", &Racer::player)
        .Field("finished", &Racer::finished)
        .Field("knockedOut", &Racer::knockedOut)
        .Field("knockedOutAt", &Racer::knockedOutAt)
        .Field("totalTime", &Racer::totalTime)
        .Field("bestLap", &Racer::bestLap)
        .Field("lapTimes", &Racer::lapTimes)
        .Field("respawns", &Racer::respawns);
}

void RaceCommandResult::Message::Reflect(TypeBuilder<RaceCommandResult::Message>& type) {
    type.Field("time", &Message::time).Field("text", &Message::text);
}

// Scales to milliseconds, rounds to the nearest whole one with halves going away from zero, and
// scales back: 83.45678 becomes 83456.78, then 83457, then 83.457.
double RaceCommandResult::Seconds(double value) { return std::round(value * 1000.0) / 1000.0; }
