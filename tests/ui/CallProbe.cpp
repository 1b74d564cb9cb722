/*
 * Makes CallProbe's methods callable by name from UI events and defines its one routine.
 */
#include "CallProbe.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(CallProbe)

void CallProbe::Reflect(TypeBuilder<CallProbe>& type) {
    type.Field("calls", &CallProbe::calls)
        .Method("Hit", &CallProbe::Hit)
        .Method("Count", &CallProbe::Count)
        .Method("Ratio", &CallProbe::Ratio)
        .Method("Flag", &CallProbe::Flag)
        .Method("Say", &CallProbe::Say)
        .Method("Later", &CallProbe::Later);
}

Routine CallProbe::Later() {
    calls.push_back("Later begins");
    // What follows runs on a later frame, so tests can tell starting the routine from finishing
    // it.
    co_await Wait::NextFrame();
    calls.push_back("Later ends");
}
