/*
 * Registers both of a racer's names, so reflection reaches them by string.
 */
#include "race/RacerDetails.h"

#include "platform/reflect/TypeBuilder.h"

void RacerDetails::Reflect(TypeBuilder<RacerDetails>& type) {
    type.Field("racerName", &RacerDetails::racerName).Field("vehicleName", &RacerDetails::vehicleName);
}
