/*
 * Shows one garage car at start-up: the profile's CharacterSelected is used as an index into Cars.
 */
#include "levels/CarActive.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"

PITLANE_DEFINE_TYPE(CarActive)

void CarActive::Reflect(TypeBuilder<CarActive>& type) {
    type.Field("Cars", &CarActive::Cars).Field("Gdata", &CarActive::Gdata);
}

void CarActive::Start() {
    if (!Gdata) {
        Log::Warning("CarActive: no profile, so no car is shown.");
        return;
    }
    const int selected = Gdata->CharacterSelected;
    // An index past the list or an empty slot logs a warning and leaves every car as it was.
    if (selected < 0 || selected >= static_cast<int>(Cars.size()) || !Cars[selected]) {
        Log::Warning("CarActive: there is no car " + std::to_string(selected) + " to show.");
        return;
    }
    Cars[selected]->SetActive(true);
}
