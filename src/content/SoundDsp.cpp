/*
 * Supplies the smoothed sawtooth the voices are built on and the finishing steps for their
 * buffers. The buffer functions work in place on interleaved frames. The two loop functions also
 * resize the buffer and change its peak, so scaling comes after them.
 */
#include "content/SoundDsp.h"

#include <algorithm>

float SoundDsp::Saw(float phase, float increment) {
    float value = 2 * phase - 1;
    if (increment <= 0) return value;
    // Just after the jump `t` runs from 0 to 1: the value is 0 at phase 0 and rejoins the plain
    // ramp at `increment`.
    if (phase < increment) {
        float t = phase / increment;
        value -= t + t - t * t - 1;
    } else if (phase > 1 - increment) {
        float t = (phase - 1) / increment;
        value -= t * t + t + t + 1;
    }
    return value;
}

void SoundDsp::CrossfadeLoop(std::vector<float>& samples, int channels, int overlap, Fade fade) {
    int frames = static_cast<int>(samples.size()) / channels;
    int loop = frames - overlap;
    // A buffer too short for the fade is left as it is, overlap included.
    if (overlap <= 0 || loop <= overlap) return;
    for (int i = 0; i < overlap; ++i) {
        float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(overlap);
        float in = fade == Fade::EqualPower ? std::sin(0.5f * kPi * t) : t;
        float out = fade == Fade::EqualPower ? std::cos(0.5f * kPi * t) : 1 - t;
        for (int c = 0; c < channels; ++c) {
            size_t head = static_cast<size_t>(i * channels + c);
            size_t tail = static_cast<size_t>((loop + i) * channels + c);
            samples[head] = samples[head] * in + samples[tail] * out;
        }
    }
    // Frame `loop - 1` now runs on into frame 0, which is almost wholly the old frame `loop`.
    samples.resize(static_cast<size_t>(loop * channels));
}

void SoundDsp::FoldLoop(std::vector<float>& samples, int channels, int loopFrames) {
    size_t loopSize = static_cast<size_t>(loopFrames * channels);
    // The modulo wraps a tail longer than the loop round as often as needed.
    for (size_t i = loopSize; i < samples.size(); ++i) samples[i % loopSize] += samples[i];
    samples.resize(loopSize);
}

void SoundDsp::Normalize(std::vector<float>& samples, float peak) {
    float largest = 0;
    for (float value : samples) largest = std::max(largest, std::fabs(value));
    if (largest <= 0) return;
    float scale = peak / largest;
    for (float& value : samples) value *= scale;
}

void SoundDsp::FadeEnds(std::vector<float>& samples, int channels, int fadeIn, int fadeOut) {
    int frames = static_cast<int>(samples.size()) / channels;
    for (int i = 0; i < std::min(fadeIn, frames); ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i * channels + c)] *= static_cast<float>(i) / static_cast<float>(fadeIn);
    // Here `i` counts back from the end, so the very last frame becomes 0.
    for (int i = 0; i < std::min(fadeOut, frames); ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>((frames - 1 - i) * channels + c)] *=
                static_cast<float>(i) / static_cast<float>(fadeOut);
}
