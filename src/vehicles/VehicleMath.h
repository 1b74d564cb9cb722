#pragma once

#include <vector>

// Arithmetic both vehicle controllers share: speed units, the speed read-out and the gear table.
namespace VehicleMath {

// Metres per second to the controller's unit: 0 is mph, 1 is km/h.
float SpeedFactor(int speedUnit);
// How a speed in the unit is labelled after its number: "mph" or "km/h".
const char* SpeedUnitLabel(int speedUnit);

// |velocity| in the unit, as the whole number the gauges show (halves to the even neighbour).
float RoundedSpeed(float metresPerSecond, int speedUnit);

// `numberOfGears` shift speeds: entry i is topSpeed × i / gears, the last one topSpeed + 60 so that the
// top gear is only reached far beyond the limiter. Fewer than two gears are treated as two, because the
// first gear reads entry 1.
std::vector<float> BuildGearSpeeds(float topSpeed, int numberOfGears);

// One frame of the gear box: up one step at or above the next shift speed while the wheel rolls forwards
// (never past the last entry), then down one step below the current gear's own speed.
int ShiftGear(int currentGear, float currentSpeed, float wheelRpm, const std::vector<float>& gearSpeeds);

}  // namespace VehicleMath
