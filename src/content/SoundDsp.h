#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// The small signal-processing pieces the game's sounds are built from.
// Everything is deterministic: the same seed makes the same samples on
// every machine.
class SoundDsp {
public:
    static constexpr float kPi = 3.14159265358979f;
    static constexpr float kTwoPi = 2 * kPi;

    // xorshift32: cheap and the same everywhere.
    class Rng {
    public:
        explicit Rng(uint32_t seed) : state_(seed * 2654435761u + 0x9e3779b9u) {
            if (state_ == 0) state_ = 0x6d2b79f5u;
        }
        uint32_t Next() {
            state_ ^= state_ << 13;
            state_ ^= state_ >> 17;
            state_ ^= state_ << 5;
            return state_;
        }
        // 0 <= x < 1
        float Uniform() { return static_cast<float>(Next() >> 8) / 16777216.0f; }
        // -1 <= x < 1
        float Bipolar() { return Uniform() * 2 - 1; }
        float Range(float low, float high) { return low + (high - low) * Uniform(); }
        int Pick(int count) { return static_cast<int>(Next() % static_cast<uint32_t>(count)); }

    private:
        uint32_t state_;
    };

    // Zavalishin's state-variable filter: stable while its cutoff moves.
    class Filter {
    public:
        void Set(float cutoff, float q, float sampleRate) {
            float limited = std::fmin(cutoff, 0.49f * sampleRate);
            g_ = std::tan(kPi * limited / sampleRate);
            k_ = 1 / q;
            a1_ = 1 / (1 + g_ * (g_ + k_));
            a2_ = g_ * a1_;
            a3_ = g_ * a2_;
        }
        void Process(float input) {
            float v3 = input - ic2_;
            float v1 = a1_ * ic1_ + a2_ * v3;
            float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
            ic1_ = 2 * v1 - ic1_;
            ic2_ = 2 * v2 - ic2_;
            low_ = v2;
            band_ = v1;
            high_ = input - k_ * v1 - v2;
        }
        float Lowpass(float input) {
            Process(input);
            return low_;
        }
        float Bandpass(float input) {
            Process(input);
            return band_;
        }
        float Highpass(float input) {
            Process(input);
            return high_;
        }

    private:
        float g_ = 0, k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0;
        float ic1_ = 0, ic2_ = 0;
        float low_ = 0, band_ = 0, high_ = 0;
    };

    // One pole: a gentle lowpass for smoothing and darkening.
    class Smoother {
    public:
        void Set(float cutoff, float sampleRate) { a_ = 1 - std::exp(-kTwoPi * cutoff / sampleRate); }
        float Process(float input) { return y_ += a_ * (input - y_); }

    private:
        float a_ = 1, y_ = 0;
    };

    // A sawtooth with its jumps smoothed (polyBLEP), so high notes do not alias.
    static float Saw(float phase, float increment);
    static float MidiToHz(float note) { return 440.0f * std::pow(2.0f, (note - 69) / 12); }

    // Makes `samples` (frames of `channels`) loop without a seam: the `overlap`
    // frames after the loop's end are faded into its start. The result is
    // `samples.size() / channels - overlap` frames long. Sounds that repeat
    // in step with the loop (whole engine cycles) fade at equal gain; noise
    // fades at equal power, or the seam would dip.
    enum class Fade { EqualGain, EqualPower };
    static void CrossfadeLoop(std::vector<float>& samples, int channels, int overlap, Fade fade);
    // For sounds whose tail rings on past the loop's end: the frames after
    // `loopFrames` are added onto the start, as they would sound when the loop repeats.
    static void FoldLoop(std::vector<float>& samples, int channels, int loopFrames);
    // Scales to the given peak; silence stays silent.
    static void Normalize(std::vector<float>& samples, float peak);
    // Short fades at both ends so a one-shot neither starts nor stops with a click.
    static void FadeEnds(std::vector<float>& samples, int channels, int fadeIn, int fadeOut);
};
