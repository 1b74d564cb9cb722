/*
 * Registers the fields of the two per-step replay records with reflection, each under its own text
 * name.
 */
#include "replay/VehicleState.h"

#include "platform/reflect/TypeBuilder.h"

void VehicleState::Reflect(TypeBuilder<VehicleState>& type) {
    // These names are strings apart from the members: renaming a member leaves them unchanged for
    // code that looks fields up by name.
    type.Field("Position", &VehicleState::Position)
        .Field("Rotation", &VehicleState::Rotation)
        .Field("Velocity", &VehicleState::Velocity)
        .Field("AngularVelocity", &VehicleState::AngularVelocity)
        .Field("Throttle", &VehicleState::Throttle)
        .Field("Brake", &VehicleState::Brake)
        .Field("Handbrake", &VehicleState::Handbrake)
        .Field("Steer", &VehicleState::Steer);
}

void MotorbikeChassisState::Reflect(TypeBuilder<MotorbikeChassisState>& type) {
    type.Field("chassisRot", &MotorbikeChassisState::chassisRot);
}
