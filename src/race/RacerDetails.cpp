#include "race/RacerDetails.h"

void RacerDetails::Reflect(TypeBuilder<RacerDetails>& type) {
    type.Field("racerName", &RacerDetails::racerName).Field("vehicleName", &RacerDetails::vehicleName);
}
