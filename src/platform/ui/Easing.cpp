/*
 * Maps progress to eased progress with one closed formula per curve. Input is clamped first, so
 * values outside 0..1 give the end points.
 */
#include "platform/ui/Easing.h"

#include "platform/core/Mathf.h"

namespace {

// Four parabolas that touch 1 where they meet. Each later one is shifted to the middle of its span
// and raised to its low point: 0.75, 0.9375, then 0.984375.
float Bounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

}  // namespace

float Easing::Evaluate(Ease ease, float t) {
    t = Mathf::Clamp01(t);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // Two mirrored halves that meet at 0.5: 2 * 0.25 on the left, 1 - 2 * 0.25 on the
            // right.
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - (1 - t) * (1 - t) * (1 - t);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
        case Ease::InSine:
            return 1 - Mathf::Cos(t * Mathf::PI * 0.5f);
        case Ease::OutSine:
            return Mathf::Sin(t * Mathf::PI * 0.5f);
        case Ease::InOutSine:
            return 0.5f * (1 - Mathf::Cos(t * Mathf::PI));
        case Ease::OutBack: {
            constexpr float overshoot = 1.70158f;
            float u = t - 1;
            // Here u runs from -1 to 0. The curve peaks near 1.1 at t of about 0.58 before
            // settling at 1.
            return 1 + (overshoot + 1) * u * u * u + overshoot * u * u;
        }
        case Ease::OutBounce:
            return Bounce(t);
    }
    return t;
}
