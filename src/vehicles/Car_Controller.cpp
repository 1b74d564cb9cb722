#include "vehicles/Car_Controller.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(Car_Controller)

void Car_Controller::Reflect(TypeBuilder<Car_Controller>& type) {
    type.Field("controllable", &Car_Controller::controllable).Field("currentSpeed", &Car_Controller::currentSpeed);
}
