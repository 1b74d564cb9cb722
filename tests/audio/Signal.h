#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

// Sounds to play and measurements of what the loopback device mixed
// (interleaved stereo).
namespace measure {

inline std::shared_ptr<AudioClip> Sine(const std::string& name, float hz, float seconds, float amplitude = 0.5f,
                                       int rate = 44100) {
    std::vector<float> samples(static_cast<size_t>(seconds * static_cast<float>(rate)));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * std::sin(2 * 3.14159265f * hz * static_cast<float>(i) / static_cast<float>(rate));
    return AudioClip::Create(name, std::move(samples), 1, rate);
}

// channel 0 is left, 1 right.
inline float Rms(const std::vector<float>& mix, int channel) {
    double sum = 0;
    size_t count = 0;
    for (size_t i = static_cast<size_t>(channel); i < mix.size(); i += 2, ++count) sum += mix[i] * mix[i];
    return count ? static_cast<float>(std::sqrt(sum / static_cast<double>(count))) : 0.0f;
}

inline float Rms(const std::vector<float>& mix) {
    return std::sqrt(0.5f * (Rms(mix, 0) * Rms(mix, 0) + Rms(mix, 1) * Rms(mix, 1)));
}

inline int ZeroCrossings(const std::vector<float>& mix, int channel) {
    int crossings = 0;
    for (size_t i = static_cast<size_t>(channel) + 2; i < mix.size(); i += 2)
        if ((mix[i - 2] < 0) != (mix[i] < 0)) ++crossings;
    return crossings;
}

// The largest jump between neighbouring samples of one channel: a click shows as a big one.
inline float MaxStep(const std::vector<float>& mix, int channel) {
    float largest = 0;
    for (size_t i = static_cast<size_t>(channel) + 2; i < mix.size(); i += 2)
        largest = std::max(largest, std::fabs(mix[i] - mix[i - 2]));
    return largest;
}

}  // namespace measure
