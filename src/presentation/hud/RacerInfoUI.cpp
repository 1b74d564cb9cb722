/*
 * Registers the five text references of a table row with the reflection system under the same
 * names as the members.
 */
#include "presentation/hud/RacerInfoUI.h"

#include "platform/reflect/TypeBuilder.h"

// A member added to the struct also needs a line here before reflection can reach it by name.
void RacerInfoUI::Reflect(TypeBuilder<RacerInfoUI>& type) {
    type.Field("position", &RacerInfoUI::position)
        .Field("name", &RacerInfoUI::name)
        .Field("vehicleName", &RacerInfoUI::vehicleName)
        .Field("bestLapTime", &RacerInfoUI::bestLapTime)
        .Field("totalTime", &RacerInfoUI::totalTime);
}
