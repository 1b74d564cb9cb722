/*
 * Makes the game's sound effects and music from formulas and seeded noise, as clips named with the
 * prefix `synth/`. Each clip function hands `AudioClip` a function that renders the samples later.
 * Continuous sounds render a little more than their loop and crossfade the surplus into the start;
 * one-shots give their frame count up front and bring their ends to silence. `Make` turns a clip
 * name into the matching call, and `RegisterClips` installs `Make` as a provider of clips.
 */
#include "content/SoundSynth.h"

#include <algorithm>
#include <cmath>

#include "content/SoundDsp.h"
#include "content/SoundMusic.h"

namespace {

constexpr float kRate = static_cast<float>(SoundSynth::kSampleRate);
constexpr float kPi = SoundDsp::kPi;
constexpr float kTwoPi = SoundDsp::kTwoPi;

// Announced lengths and sample buffers both come from this rounding, so they agree to the frame.
int Frames(float seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// Clips carry the names scene files know them by. Their samples are made when first needed: a headless race
// plays none of them.
std::shared_ptr<AudioClip> Mono(const std::string& name, AudioClip::Synthesis make) {
    return AudioClip::CreateDeferred("synth/" + name, 1, SoundSynth::kSampleRate, std::move(make));
}

// A one-shot of a length known ahead, which it tells without being made: a headless race asks it of every
// crash it plays to no one.
std::shared_ptr<AudioClip> OneShot(const std::string& name, int frames, AudioClip::Synthesis make) {
    // `frames` has to match the number of samples `make` returns; the callers ensure it by
    // capturing the same `total` that they pass here.
    return AudioClip::CreateDeferred("synth/" + name, 1, SoundSynth::kSampleRate, std::move(make), frames);
}

// How one engine sounds: a train of combustion pulses ringing two body
// resonances, over the crank's own hum.
struct EngineVoice {
    const char* name;
    float cycleHz;                 // firing cycles per second at the recorded revolution
    std::vector<float> firings;    // where in a cycle the cylinders fire (0..1)
    // Read with the same index as `firings`, so it needs at least as many entries.
    std::vector<float> strengths;  // how hard each firing is
    // Centre in Hz and sharpness of the two bandpass filters that stand for the body; a higher q
    // rings longer.
    float resonance1, q1, resonance2, q2;
    float hum;         // level of the crank's sine
    float clatter;     // noisy knock of each firing (diesels)
    float drive;       // how hard the exhaust is overdriven
    float brightness;  // final lowpass in Hz
    float jitter;      // firing strength wobble
};

// The voices are static, so the returned reference stays valid, and the deferred render can look
// its voice up again from the enum alone.
const EngineVoice& VoiceFor(VehicleSound vehicle) {
    // clang-format off
    // An in-line four.
    static const EngineVoice car{.name = "EngineCar",
                                 .cycleHz = 27.5f,
                                 .firings = {0, 0.25f, 0.5f, 0.75f},
                                 .strengths = {1, 0.9f, 1, 0.92f},
                                 .resonance1 = 170, .q1 = 4, .resonance2 = 520, .q2 = 3,
                                 .hum = 0.35f, .clatter = 0.08f, .drive = 1.6f, .brightness = 3200, .jitter = 0.12f};
    // A V8: eight uneven firings, the burble of a cross-plane crank.
    static const EngineVoice sports{.name = "EngineSportsCar",
                                    .cycleHz = 23.0f,
                                    .firings = {0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f},
                                    .strengths = {1, 0.7f, 1.1f, 0.75f, 0.95f, 0.68f, 1.05f, 0.8f},
                                    .resonance1 = 230, .q1 = 5, .resonance2 = 880, .q2 = 3,
                                    .hum = 0.3f, .clatter = 0.05f, .drive = 2.6f, .brightness = 5200, .jitter = 0.1f};
    // A slow six-cylinder diesel with its knock.
    static const EngineVoice truck{.name = "EngineTruck",
                                   .cycleHz = 11.0f,
                                   .firings = {0, 1 / 6.0f, 2 / 6.0f, 3 / 6.0f, 4 / 6.0f, 5 / 6.0f},
                                   .strengths = {1, 0.95f, 1.05f, 0.9f, 1, 0.97f},
                                   .resonance1 = 105, .q1 = 5, .resonance2 = 340, .q2 = 2,
                                   .hum = 0.5f, .clatter = 0.45f, .drive = 1.3f, .brightness = 2200, .jitter = 0.15f};
    // A V-twin: two firings close together, then a long gap.
    static const EngineVoice bike{.name = "EngineMotorbike",
                                  .cycleHz = 24.0f,
                                  .firings = {0, 0.375f},
                                  .strengths = {1, 0.85f},
                                  .resonance1 = 420, .q1 = 3, .resonance2 = 1700, .q2 = 3,
                                  .hum = 0.12f, .clatter = 0.12f, .drive = 3.0f, .brightness = 7000, .jitter = 0.18f};
    // clang-format on
    switch (vehicle) {
        case VehicleSound::SportsCar:
            return sports;
        case VehicleSound::Truck:
            return truck;
        case VehicleSound::Motorbike:
            return bike;
        // The plain car, and any value without a case of its own, gets the in-line four.
        default:
            return car;
    }
}

}  // namespace

std::shared_ptr<AudioClip> SoundSynth::EngineLoop(VehicleSound vehicle, uint32_t seed) {
    return Mono(VoiceFor(vehicle).name, [vehicle, seed] {
        const EngineVoice& voice = VoiceFor(vehicle);
        // The vehicle is mixed into the seed so that two engines given the same seed do not share
        // their noise.
        SoundDsp::Rng rng(seed + static_cast<uint32_t>(vehicle) * 7919u);
        // Whole cycles in the loop, so the hum and the firing pattern repeat exactly.
        int cycles = static_cast<int>(std::lround(voice.cycleHz * 2.0f));
        // About two seconds: 27.5 cycles per second gives 55 cycles for the car, which is exactly
        // 2 s.
        int loop = Frames(static_cast<float>(cycles) / voice.cycleHz);
        int overlap = Frames(0.08f);
        int total = loop + overlap;
        // Derived back from the rounded loop length, so the last cycle ends on the loop's edge and
        // not a fraction of a frame away.
        float cycleFrames = static_cast<float>(loop) / static_cast<float>(cycles);

        std::vector<float> excitation(static_cast<size_t>(total), 0.0f);
        std::vector<float> knock(static_cast<size_t>(total), 0.0f);
        // The firings run on through the overlap, so the frames to be crossfaded hold the same
        // rhythm as the loop's start.
        for (int cycle = 0; cycle * cycleFrames < static_cast<float>(total); ++cycle) {
            for (size_t f = 0; f < voice.firings.size(); ++f) {
                int at = static_cast<int>((static_cast<float>(cycle) + voice.firings[f]) * cycleFrames);
                float strength = voice.strengths[f] * (1 + voice.jitter * rng.Bipolar());
                // Each firing is a short burst of pressure: a fast rise and a few milliseconds of decay.
                int burst = Frames(0.004f);
                // A burst that would pass the end of the buffer is cut off; a firing that starts
                // beyond it adds nothing.
                for (int i = 0; i < burst && at + i < total; ++i) {
                    float envelope = std::exp(-5.0f * static_cast<float>(i) / static_cast<float>(burst));
                    // The pressure keeps one sign, with its noise factor between 0.4 and 1, and so
                    // drives the low resonances. The knock below uses noise centred on zero and
                    // gives only a rattle.
                    excitation[static_cast<size_t>(at + i)] += strength * envelope * (0.7f + 0.3f * rng.Bipolar());
                    knock[static_cast<size_t>(at + i)] += strength * envelope * rng.Bipolar();
                }
            }
        }

        // The filters remember earlier samples, so each has to be fed once per sample and in
        // order.
        SoundDsp::Filter body1, body2, clatter, tone;
        body1.Set(voice.resonance1, voice.q1, kRate);
        body2.Set(voice.resonance2, voice.q2, kRate);
        clatter.Set(2600, 1.5f, kRate);
        tone.Set(voice.brightness, 0.7f, kRate);
        std::vector<float> samples(static_cast<size_t>(total));
        // Half the firing rate: 55 Hz for the car's four firings at 27.5 cycles. With an even
        // number of firings the hum completes whole periods in each cycle and meets itself at the
        // seam.
        float humHz = voice.cycleHz * static_cast<float>(voice.firings.size()) * 0.5f;
        for (int i = 0; i < total; ++i) {
            float t = static_cast<float>(i) / kRate;
            float e = excitation[static_cast<size_t>(i)];
            float value = body1.Bandpass(e) * 1.0f + body2.Bandpass(e) * 0.6f;
            value += voice.clatter * clatter.Bandpass(knock[static_cast<size_t>(i)]);
            value += voice.hum * (std::sin(kTwoPi * humHz * t) + 0.4f * std::sin(kTwoPi * 2 * humHz * t + 0.7f));
            // Pulses, knock and hum are summed before the overdrive, so they distort together as
            // one exhaust note; the lowpass after it tames the harmonics this adds.
            value = std::tanh(voice.drive * value);
            samples[static_cast<size_t>(i)] = tone.Lowpass(value);
        }
        // The overlap is in step with the start, so the two add up directly. Equal-power gains
        // would swell to about 1.41 in the middle of the fade.
        SoundDsp::CrossfadeLoop(samples, 1, overlap, SoundDsp::Fade::EqualGain);
        SoundDsp::Normalize(samples, 0.8f);
        return samples;
    });
}

std::shared_ptr<AudioClip> SoundSynth::NitroHiss(uint32_t seed) {
    return Mono("NitroHiss", [seed] {
        // Each of the noise loops adds its own constant to the seed, so the same seed does not
        // give them all the same noise.
        SoundDsp::Rng rng(seed + 101);
        int loop = Frames(2.0f);
        int overlap = Frames(0.1f);
        int total = loop + overlap;
        SoundDsp::Filter hiss, air;
        hiss.Set(4200, 0.9f, kRate);
        air.Set(9000, 0.7f, kRate);
        SoundDsp::Smoother flutter;
        flutter.Set(9, kRate);
        std::vector<float> samples(static_cast<size_t>(total));
        for (int i = 0; i < total; ++i) {
            float noise = rng.Bipolar();
            // A 9 Hz smoother leaves very little of white noise, so its input is raised threefold
            // to give an audible, slow change in level around 0.8.
            float wobble = 0.8f + 0.2f * flutter.Process(rng.Bipolar() * 3);
            // One noise value feeds both filters: the bandpass gives the body of the hiss and the
            // highpass a thin layer of air above it.
            samples[static_cast<size_t>(i)] = wobble * (hiss.Bandpass(noise) + 0.35f * air.Highpass(noise));
        }
        // The two ends are unrelated noise, whose powers add. Equal gain would leave half the
        // power in the middle of the fade, heard as a dip at each repeat.
        SoundDsp::CrossfadeLoop(samples, 1, overlap, SoundDsp::Fade::EqualPower);
        SoundDsp::Normalize(samples, 0.6f);
        return samples;
    });
}

std::shared_ptr<AudioClip> SoundSynth::TyreSkid(uint32_t seed) {
    return Mono("TyreSkid", [seed] {
        SoundDsp::Rng rng(seed + 202);
        int loop = Frames(2.0f);
        int overlap = Frames(0.12f);
        int total = loop + overlap;
        SoundDsp::Filter squeal, grit;
        grit.Set(700, 0.8f, kRate);
        SoundDsp::Smoother wander;
        // This slow smoother sets how fast the pitch wanders; a higher cutoff would turn the drift
        // into a warble.
        wander.Set(2.5f, kRate);
        std::vector<float> samples(static_cast<size_t>(total));
        float phase = 0;
        for (int i = 0; i < total; ++i) {
            // The rubber's squeal drifts in pitch as the slip changes.
            float drift = wander.Process(rng.Bipolar() * 6);
            // The `tanh` bounds the drift, so however far the noise wanders the centre stays
            // between 1012 and 1288 Hz.
            float centre = 1150 * (1 + 0.12f * std::tanh(drift));
            squeal.Set(centre, 18, kRate);
            float t = static_cast<float>(i) / kRate;
            // The pitch changes with every sample, so the phase is accumulated; computing it from
            // `t` would make it jump.
            phase += (centre * (1 + 0.01f * std::sin(kTwoPi * 6.5f * t))) / kRate;
            phase -= std::floor(phase);
            float tonal = 0.25f * std::sin(kTwoPi * phase) + 0.08f * std::sin(2 * kTwoPi * phase);
            float noise = rng.Bipolar();
            // The narrow filter turns noise into a rough squeal around the same centre as the sine
            // tones, and the low grit fills in underneath.
            samples[static_cast<size_t>(i)] = 3.0f * squeal.Bandpass(noise) + tonal + 0.25f * grit.Lowpass(noise);
        }
        SoundDsp::CrossfadeLoop(samples, 1, overlap, SoundDsp::Fade::EqualPower);
        SoundDsp::Normalize(samples, 0.7f);
        return samples;
    });
}

std::shared_ptr<AudioClip> SoundSynth::GravelRumble(uint32_t seed) {
    return Mono("GravelRumble", [seed] {
        SoundDsp::Rng rng(seed + 404);
        int loop = Frames(2.0f);
        int overlap = Frames(0.1f);
        int total = loop + overlap;
        SoundDsp::Filter rumble, crackle;
        rumble.Set(180, 0.7f, kRate);
        crackle.Set(2400, 1.2f, kRate);
        std::vector<float> samples(static_cast<size_t>(total));
        for (int i = 0; i < total; ++i) {
            float noise = rng.Bipolar();
            // Stones hit the floor pan now and then: sparse clicks over a low roar.
            float stone = rng.Range(0, 1) < 0.004f ? rng.Bipolar() * 6 : 0;
            // The stones go only into the crackle filter, which makes each single-sample click
            // ring briefly near 2400 Hz. The steady noise enters it at 0.3 so the clicks stand
            // out.
            samples[static_cast<size_t>(i)] =
                2.2f * rumble.Lowpass(noise) + 0.5f * crackle.Bandpass(noise * 0.3f + stone);
        }
        SoundDsp::CrossfadeLoop(samples, 1, overlap, SoundDsp::Fade::EqualPower);
        SoundDsp::Normalize(samples, 0.6f);
        return samples;
    });
}

std::shared_ptr<AudioClip> SoundSynth::CrashThud(uint32_t seed) {
    const int total = Frames(1.1f);
    // The seed is part of the name, because each seed renders a different crash: seed 2 is
    // `synth/Crash2`.
    return OneShot("Crash" + std::to_string(seed), total, [seed, total] {
        SoundDsp::Rng rng(seed * 31u + 303);
        struct Partial {
            float hz, decay, level;
        };
        std::vector<Partial> metal;
        // Six partials with random pitch, decay and level make the clang. Values in braces are
        // evaluated from left to right, so the draws keep this order for a given seed.
        for (int i = 0; i < 6; ++i) metal.push_back({rng.Range(280, 2600), rng.Range(4, 11), rng.Range(0.05f, 0.16f)});
        SoundDsp::Filter crunch;
        crunch.Set(rng.Range(600, 1100), 0.8f, kRate);
        float thumpHz = rng.Range(95, 130);
        std::vector<float> samples(static_cast<size_t>(total));
        float thumpPhase = 0;
        for (int i = 0; i < total; ++i) {
            float t = static_cast<float>(i) / kRate;
            // The body's thump falls in pitch as the panel stops flexing.
            float hz = 42 + (thumpHz - 42) * std::exp(-t * 14);
            // The falling pitch needs a running phase; the metal partials keep their pitch and can
            // use `t` directly.
            thumpPhase += hz / kRate;
            float value = 0.9f * std::sin(kTwoPi * thumpPhase) * std::exp(-t * 7);
            value += 0.8f * crunch.Lowpass(rng.Bipolar()) * std::exp(-t * 13);
            for (const Partial& partial : metal)
                value += partial.level * std::sin(kTwoPi * partial.hz * t) * std::exp(-t * partial.decay);
            // Debris: sparse ticks that thin out.
            if (rng.Uniform() < 0.004f * std::exp(-t * 4)) value += rng.Bipolar() * 0.5f;
            samples[static_cast<size_t>(i)] = value;
        }
        // Fading comes before the scaling, so the peak is measured on what is left after the
        // fades. The long fade out also silences any tick of debris near the end.
        SoundDsp::FadeEnds(samples, 1, Frames(0.002f), Frames(0.15f));
        SoundDsp::Normalize(samples, 0.9f);
        return samples;
    });
}

// Takes no seed and uses no noise, so the horn is the same every time.
std::shared_ptr<AudioClip> SoundSynth::Horn() {
    const int total = Frames(0.9f);
    return OneShot("Horn", total, [total] {
        SoundDsp::Filter trumpet;
        trumpet.Set(1500, 1.6f, kRate);
        std::vector<float> samples(static_cast<size_t>(total));
        for (int i = 0; i < total; ++i) {
            float t = static_cast<float>(i) / kRate;
            float value = 0;
            // Two horns a major third apart, each a soft square of odd harmonics.
            for (float hz : {415.0f, 523.0f})
                for (int h = 1; h <= 9; h += 2)
                    value += std::sin(kTwoPi * hz * static_cast<float>(h) * t) / static_cast<float>(h);
            // The filtered copy lifts the harmonics around 1500 Hz for a brassy edge, and the
            // `tanh` presses both horns together into one blare.
            samples[static_cast<size_t>(i)] = std::tanh(1.5f * (0.5f * value + trumpet.Bandpass(value)));
        }
        SoundDsp::FadeEnds(samples, 1, Frames(0.012f), Frames(0.06f));
        SoundDsp::Normalize(samples, 0.8f);
        return samples;
    });
}

namespace {

// A struck bar: a fundamental and an inharmonic overtone, both dying away.
void AddBell(std::vector<float>& samples, float start, float hz, float level, float decay) {
    // `start` must not be negative, since the frame becomes an unsigned index. A start past the
    // end of the buffer adds nothing.
    int from = Frames(start);
    for (size_t i = static_cast<size_t>(from); i < samples.size(); ++i) {
        // Time counts from the strike, so both sines begin at zero wherever the bell is placed.
        float t = static_cast<float>(static_cast<int>(i) - from) / kRate;
        float envelope = std::exp(-t * decay) * std::min(1.0f, t / 0.002f);
        // Added to what is already there, so bells can overlap. The overtone at 2.76 times the
        // pitch is no whole multiple, which gives the metallic ring, and it fades before the
        // fundamental.
        samples[i] += level * envelope *
                      (std::sin(kTwoPi * hz * t) + 0.35f * std::sin(kTwoPi * hz * 2.76f * t) * std::exp(-t * 6));
    }
}

// A plain electronic beep: a slightly hollow tone with soft edges.
void AddBeep(std::vector<float>& samples, float start, float length, float hz, float level) {
    int from = Frames(start);
    int frames = Frames(length);
    int edge = Frames(0.006f);
    for (int i = 0; i < frames && from + i < static_cast<int>(samples.size()); ++i) {
        float t = static_cast<float>(i) / kRate;
        // The smallest of the three wins: a 6 ms rise, a flat top and a 6 ms fall. A beep shorter
        // than 12 ms would not reach full level.
        float envelope = std::min({1.0f, static_cast<float>(i) / static_cast<float>(edge),
                                   static_cast<float>(frames - i) / static_cast<float>(edge)});
        float tone = std::sin(kTwoPi * hz * t) + 0.2f * std::sin(kTwoPi * 3 * hz * t);
        samples[static_cast<size_t>(from + i)] += level * envelope * tone;
    }
}

}  // namespace

std::shared_ptr<AudioClip> SoundSynth::CheckpointChime() {
    const int total = Frames(0.9f);
    return OneShot("CheckpointChime", total, [total] {
        std::vector<float> samples(static_cast<size_t>(total), 0.0f);
        AddBell(samples, 0.0f, 783.99f, 0.6f, 6);   // G5
        // Enters while the first bell still rings at about half its level, so the two notes blend
        // into a rising fourth.
        AddBell(samples, 0.11f, 1046.5f, 0.7f, 5);  // C6
        // A fade in of one frame only sets the first sample to 0; the bells already have a soft
        // attack of their own.
        SoundDsp::FadeEnds(samples, 1, 1, Frames(0.05f));
        SoundDsp::Normalize(samples, 0.8f);
        return samples;
    });
}

std::shared_ptr<AudioClip> SoundSynth::SpeedTrapBeep() {
    const int total = Frames(0.25f);
    return OneShot("SpeedTrapBeep", total, [total] {
        std::vector<float> samples(static_cast<size_t>(total), 0.0f);
        AddBeep(samples, 0.0f, 0.08f, 1760, 0.7f);
        // The first beep ends at 0.08 s, so there are 40 ms of silence between the two. No end
        // fades are needed, as `AddBeep` shapes its own edges.
        AddBeep(samples, 0.12f, 0.08f, 2093, 0.7f);
        SoundDsp::Normalize(samples, 0.75f);
        return samples;
    });
}

std::shared_ptr<AudioClip> SoundSynth::CountdownBeep() {
    const int total = Frames(0.32f);
    return OneShot("CountdownBeep", total, [total] {
        std::vector<float> samples(static_cast<size_t>(total), 0.0f);
        // The beep stops 40 ms before the clip does, so its closing ramp always fits.
        AddBeep(samples, 0.0f, 0.28f, 880, 0.7f);
        SoundDsp::Normalize(samples, 0.75f);
        return samples;
    });
}

std::shared_ptr<AudioClip> SoundSynth::StartBeep() {
    const int total = Frames(0.8f);
    return OneShot("StartBeep", total, [total] {
        std::vector<float> samples(static_cast<size_t>(total), 0.0f);
        // An octave above the countdown's 880 Hz and much longer, which sets the start apart from
        // the counts before it.
        AddBeep(samples, 0.0f, 0.75f, 1760, 0.7f);
        SoundDsp::Normalize(samples, 0.8f);
        return samples;
    });
}

std::shared_ptr<AudioClip> SoundSynth::UiClick() {
    const int total = Frames(0.03f);
    return OneShot("UiClick", total, [total] {
        // A fixed seed, so every click sounds the same.
        SoundDsp::Rng rng(404);
        SoundDsp::Filter snap;
        snap.Set(3500, 1.2f, kRate);
        std::vector<float> samples(static_cast<size_t>(total));
        for (int i = 0; i < total; ++i) {
            float t = static_cast<float>(i) / kRate;
            // Both parts die within a few milliseconds, the noise faster than the tone: at 10 ms
            // the tone is down to about 7 percent and the noise to 2.
            float value = 0.6f * std::sin(kTwoPi * 2100 * t) * std::exp(-t * 260) +
                          snap.Bandpass(rng.Bipolar()) * std::exp(-t * 400);
            samples[static_cast<size_t>(i)] = value;
        }
        SoundDsp::FadeEnds(samples, 1, Frames(0.0005f), Frames(0.004f));
        SoundDsp::Normalize(samples, 0.7f);
        return samples;
    });
}

std::shared_ptr<AudioClip> SoundSynth::Music(int track, uint32_t seed) {
    // The pointer is captured by the deferred render and may be used much later, which works
    // because the styles live in a static table.
    const SoundMusic::Style* style = &SoundMusic::StyleFor(track);
    // Tracks count from 0 in code and from 1 in names: track 0 is `synth/Music1`. The 2 asks for
    // stereo, matching the interleaved samples `Render` returns.
    return AudioClip::CreateDeferred("synth/Music" + std::to_string(track + 1), 2, kSampleRate,
                                     [style, seed] { return SoundMusic::Render(*style, seed, kSampleRate); });
}

// `Make` has to recognise each name listed here, and the two are written out separately, so a new
// clip goes into both.
std::vector<std::string> SoundSynth::clipNames() {
    std::vector<std::string> names = {
        "synth/EngineCar",     "synth/EngineSportsCar", "synth/EngineTruck",  "synth/EngineMotorbike",
        "synth/NitroHiss",     "synth/TyreSkid",        "synth/GravelRumble", "synth/Crash1",
        "synth/Crash2",        "synth/Crash3",          "synth/Horn",         "synth/CheckpointChime",
        "synth/SpeedTrapBeep", "synth/CountdownBeep",   "synth/StartBeep",    "synth/UiClick"};
    for (int track = 1; track <= kMusicTracks; ++track) names.push_back("synth/Music" + std::to_string(track));
    return names;
}

std::shared_ptr<AudioClip> SoundSynth::Make(std::string_view name) {
    constexpr std::string_view prefix = "synth/";
    // `substr` shortens itself to what is there, so a name shorter than the prefix simply fails
    // the comparison.
    if (name.substr(0, prefix.size()) != prefix) return nullptr;
    std::string_view what = name.substr(prefix.size());
    if (what == "EngineCar") return EngineLoop(VehicleSound::Car);
    if (what == "EngineSportsCar") return EngineLoop(VehicleSound::SportsCar);
    if (what == "EngineTruck") return EngineLoop(VehicleSound::Truck);
    if (what == "EngineMotorbike") return EngineLoop(VehicleSound::Motorbike);
    if (what == "GravelRumble") return GravelRumble();
    if (what == "NitroHiss") return NitroHiss();
    if (what == "TyreSkid") return TyreSkid();
    if (what == "Crash1") return CrashThud(1);
    if (what == "Crash2") return CrashThud(2);
    if (what == "Crash3") return CrashThud(3);
    if (what == "Horn") return Horn();
    if (what == "CheckpointChime") return CheckpointChime();
    if (what == "SpeedTrapBeep") return SpeedTrapBeep();
    if (what == "CountdownBeep") return CountdownBeep();
    if (what == "StartBeep") return StartBeep();
    if (what == "UiClick") return UiClick();
    // The size is tested before the digit is read. Exactly one digit is accepted, so this form
    // covers at most nine tracks.
    if (what.substr(0, 5) == "Music" && what.size() == 6 && what[5] >= '1' && what[5] < '1' + kMusicTracks)
        return Music(what[5] - '1');
    return nullptr;
}

void SoundSynth::RegisterClips() {
    static bool added = false;
    // The flag makes repeated calls harmless: the provider is added once only.
    if (added) return;
    added = true;
    AudioClip::AddProvider([](std::string_view name) { return Make(name); });
}
