#include "vehicles/Motorbike_Controller.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(Motorbike_Controller)

void Motorbike_Controller::Reflect(TypeBuilder<Motorbike_Controller>& type) {
    type.Field("controllable", &Motorbike_Controller::controllable)
        .Field("currentSpeed", &Motorbike_Controller::currentSpeed);
}
