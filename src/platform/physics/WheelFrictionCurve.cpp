/*
 * Evaluates tyre grip from the size of a slip in three joined pieces, so slips of either sign give
 * the same value and the caller supplies the direction.
 */
#include "platform/physics/WheelFrictionCurve.h"

#include "platform/core/Mathf.h"
#include "platform/reflect/TypeBuilder.h"

void WheelFrictionCurve::Reflect(TypeBuilder<WheelFrictionCurve>& type) {
    type.Field("extremumSlip", &WheelFrictionCurve::extremumSlip)
        .Field("extremumValue", &WheelFrictionCurve::extremumValue)
        .Field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip)
        .Field("asymptoteValue", &WheelFrictionCurve::asymptoteValue)
        .Field("stiffness", &WheelFrictionCurve::stiffness);
}

float WheelFrictionCurve::Evaluate(float slip) const {
    float s = Mathf::Abs(slip);
    float peak = Mathf::Max(extremumSlip, 1e-4f);
    float value;
    if (s <= peak) {
        // Rises steeply and flattens into the peak, so small slips already grip.
        float t = s / peak;
        // Half the peak slip already gives 0.5 * 1.5 = 0.75 of the extremum, and the slope reaches
        // zero at the peak.
        value = extremumValue * t * (2 - t);
    } else if (s < asymptoteSlip) {
        // This branch needs asymptoteSlip above the peak, so the divisor is positive. The blend is
        // level at both ends and halfway gives the mean of the two values.
        float t = (s - peak) / (asymptoteSlip - peak);
        value = extremumValue + (asymptoteValue - extremumValue) * t * t * (3 - 2 * t);
    } else {
        value = asymptoteValue;
    }
    return value * stiffness;
}
