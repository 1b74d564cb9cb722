/*
 * Stateless helpers for speed units and gear shifting.
 */
#include "vehicles/VehicleMath.h"

#include "platform/core/Mathf.h"

namespace VehicleMath {

float SpeedFactor(int speedUnit) { return speedUnit == 1 ? 3.6f : 2.237f; }

const char* SpeedUnitLabel(int speedUnit) { return speedUnit == 1 ? "km/h" : "mph"; }

float RoundedSpeed(float metresPerSecond, int speedUnit) {
    // Negative speeds read as 0.
    return static_cast<float>(Mathf::Max(0, Mathf::RoundToInt(metresPerSecond * SpeedFactor(speedUnit))));
}

std::vector<float> BuildGearSpeeds(float topSpeed, int numberOfGears) {
    int gears = Mathf::Max(2, numberOfGears);
    std::vector<float> speeds(static_cast<size_t>(gears));
    // A top speed of 200 with five gears gives 0, 40, 80, 120 and, after the next line, 260.
    for (int i = 0; i < gears; ++i) speeds[static_cast<size_t>(i)] = topSpeed * static_cast<float>(i) / gears;
    speeds.back() = topSpeed + 60;
    return speeds;
}

int ShiftGear(int currentGear, float currentSpeed, float wheelRpm, const std::vector<float>& gearSpeeds) {
    int last = static_cast<int>(gearSpeeds.size()) - 1;
    if (last < 1) return 1;
    int gear = Mathf::Clamp(currentGear, 1, last);
    if (currentSpeed >= gearSpeeds[static_cast<size_t>(gear)] && wheelRpm > 0 && gear < last) ++gear;
    // Tests the gear just chosen. With that table, gear 2 at 80 moves to 3 and stays, as 80 is not
    // below entry 2; at 79 gear 3 drops to 2.
    if (currentSpeed < gearSpeeds[static_cast<size_t>(gear - 1)]) --gear;
    return Mathf::Max(1, gear);
}

}  // namespace VehicleMath
