/*
 * Turns a style and a seed into a finished stereo loop. `Song` converts beats to frames and scale
 * degrees to MIDI notes; the drum, harmony, arpeggio and melody parts use it to place notes, and
 * the instrument functions add each note to one shared `Mix`. `Render` then folds the tail back,
 * runs the echo round the loop and sets the level, in that order. Drums and melody draw from the
 * same random generator, one after the other, so the order of those two calls is part of the
 * result.
 */
#include "content/SoundMusic.h"

#include <algorithm>
#include <cmath>

#include "content/SoundDsp.h"

namespace {

constexpr float kTwoPi = SoundDsp::kTwoPi;
constexpr int kMinorScale[] = {0, 2, 3, 5, 7, 8, 10};
constexpr int kMajorScale[] = {0, 2, 4, 5, 7, 9, 11};

// Renders notes into a stereo buffer that is longer than the loop; what
// rings past the loop's end is folded back onto its start afterwards.
class Mix {
public:
    Mix(int frames, int sampleRate)
        : samples_(static_cast<size_t>(frames) * 2, 0.0f), rate_(static_cast<float>(sampleRate)) {}

    float rate() const { return rate_; }
    int frames() const { return static_cast<int>(samples_.size() / 2); }
    std::vector<float>& samples() { return samples_; }

    void Add(int frame, float value, float pan) {
        // Frames outside the buffer are dropped, so the instruments can write their whole tail
        // without checking bounds.
        if (frame < 0 || frame >= frames()) return;
        // Equal-power pan, -1 left .. 1 right.
        float angle = (pan + 1) * 0.25f * SoundDsp::kPi;
        // A centred note (pan 0) has an angle of a quarter pi and reaches both sides at about
        // 0.71; at pan -1 the left gets 1 and the right 0.
        samples_[static_cast<size_t>(frame) * 2] += value * std::cos(angle);
        samples_[static_cast<size_t>(frame) * 2 + 1] += value * std::sin(angle);
    }

private:
    std::vector<float> samples_;
    float rate_;
};

// Holds the style by reference, so the style must outlive the song.
struct Song {
    const SoundMusic::Style& style;
    float beatFrames;
    int Frame(float beat) const {
        // Swing delays every off-beat eighth note.
        float whole = std::floor(beat);
        float part = beat - whole;
        // Only a position within a thousandth of the half beat moves: with a swing of 0.2, beat
        // 2.5 becomes 2.6, while 2.25 and 2.75 stay put.
        if (std::fabs(part - 0.5f) < 1e-3f) part += 0.5f * style.swing;
        return static_cast<int>(std::lround((whole + part) * beatFrames));
    }
    // The MIDI note of a scale degree (any integer, wrapping into octaves).
    int Degree(int degree) const {
        const int* scale = style.minor ? kMinorScale : kMajorScale;
        // Rounding down rather than towards zero keeps `step` within 0 to 6 for negative degrees:
        // degree -1 gives octave -1 and step 6, the last note of the scale below the tonic.
        int octave = static_cast<int>(std::floor(static_cast<float>(degree) / 7.0f));
        int step = degree - octave * 7;
        return style.key + octave * 12 + scale[step];
    }
    // A chord holds for two bars and the list then repeats: with four chords, bars 8 and 9 are
    // back on the first. The list must not be empty, since its size is the divisor.
    int ChordRoot(int bar) const { return style.chords[static_cast<size_t>(bar / 2) % style.chords.size()]; }
};

// Two sawtooths tuned 0.4 percent above and below the note drift against each other, which makes
// the sound wide and slowly moving. At 440 Hz they lie about 3.5 Hz apart.
void Pad(Mix& mix, float note, int start, int length, float level, float pan, float cutoff) {
    float hz = SoundDsp::MidiToHz(note);
    float attack = 0.35f * mix.rate();
    float release = 0.8f * mix.rate();
    SoundDsp::Smoother first, second;
    first.Set(cutoff, mix.rate());
    second.Set(cutoff * 1.3f, mix.rate());
    // The second oscillator starts part-way through its cycle, so the two jumps do not coincide at
    // the start of the note.
    float phaseA = 0, phaseB = 0.37f;
    // The release is added after `length`, so a pad still sounds for 0.8 s while the next chord
    // swells.
    int total = length + static_cast<int>(release);
    for (int i = 0; i < total; ++i) {
        float envelope = std::min(1.0f, static_cast<float>(i) / attack);
        if (i > length) envelope *= std::max(0.0f, 1 - static_cast<float>(i - length) / release);
        float incA = hz * 1.004f / mix.rate(), incB = hz * 0.996f / mix.rate();
        float value = SoundDsp::Saw(phaseA, incA) + SoundDsp::Saw(phaseB, incB);
        phaseA += incA;
        // `Saw` expects a phase from 0 to 1, so the whole part is taken off after each step.
        phaseA -= std::floor(phaseA);
        phaseB += incB;
        phaseB -= std::floor(phaseB);
        mix.Add(start + i, level * envelope * second.Process(first.Process(value)), pan);
    }
}

void Bass(Mix& mix, float note, int start, int length, float level) {
    float hz = SoundDsp::MidiToHz(note);
    SoundDsp::Filter tone;
    float phase = 0;
    int total = length + static_cast<int>(0.05f * mix.rate());
    for (int i = 0; i < total; ++i) {
        float t = static_cast<float>(i) / mix.rate();
        float envelope = std::exp(-t * 3) * std::min(1.0f, t / 0.004f);
        // The last 50 ms ramp to silence; cutting the note at `length` would click.
        if (i > length) envelope *= std::max(0.0f, 1 - static_cast<float>(i - length) / (0.05f * mix.rate()));
        // The filter opens on each note and closes as it sounds: a plucked, round bass.
        tone.Set(250 + 900 * std::exp(-t * 9), 0.9f, mix.rate());
        float inc = hz / mix.rate();
        // The sine bypasses the filter, so the fundamental stays solid while the filter closes
        // from 1150 Hz towards 250 Hz and takes the sawtooth's edge away.
        float value = tone.Lowpass(SoundDsp::Saw(phase, inc)) + 0.6f * std::sin(kTwoPi * phase);
        phase += inc;
        phase -= std::floor(phase);
        mix.Add(start + i, level * envelope * value, 0);
    }
}

void Pluck(Mix& mix, float note, int start, float level, float pan) {
    float hz = SoundDsp::MidiToHz(note);
    // A pluck has no length of its own: it rings for 0.45 s whatever the step, so quick arpeggio
    // notes overlap.
    int total = static_cast<int>(0.45f * mix.rate());
    for (int i = 0; i < total; ++i) {
        float t = static_cast<float>(i) / mix.rate();
        float envelope = std::exp(-t * 7) * std::min(1.0f, t / 0.002f);
        // The third harmonic has an extra decay of its own, so the note starts bright and ends as
        // almost a pure sine.
        float value = std::sin(kTwoPi * hz * t) + 0.3f * std::sin(kTwoPi * 3 * hz * t) * std::exp(-t * 12);
        mix.Add(start + i, level * envelope * value, pan);
    }
}

// An electric piano: a sine whose brightness (the FM index) fades as the note rings.
void Keys(Mix& mix, float note, int start, int length, float level, float pan) {
    float hz = SoundDsp::MidiToHz(note);
    int total = length + static_cast<int>(0.3f * mix.rate());
    for (int i = 0; i < total; ++i) {
        float t = static_cast<float>(i) / mix.rate();
        float envelope = std::exp(-t * 1.8f) * std::min(1.0f, t / 0.003f);
        if (i > length) envelope *= std::max(0.0f, 1 - static_cast<float>(i - length) / (0.3f * mix.rate()));
        float index = 1.8f * std::exp(-t * 4);
        // The modulator runs at the note's own frequency, which places the added overtones on
        // whole multiples of it and keeps the tone in tune.
        float value = std::sin(kTwoPi * hz * t + index * std::sin(kTwoPi * hz * t));
        mix.Add(start + i, level * envelope * value, pan);
    }
}

void Lead(Mix& mix, float note, int start, int length, float level, float pan, float drive) {
    float hz = SoundDsp::MidiToHz(note);
    SoundDsp::Smoother tone;
    tone.Set(2600, mix.rate());
    float phase = 0;
    int total = length + static_cast<int>(0.12f * mix.rate());
    for (int i = 0; i < total; ++i) {
        float t = static_cast<float>(i) / mix.rate();
        // The level settles at three quarters of the peak instead of dying away, so a held note
        // sustains until its release.
        float envelope = std::min(1.0f, t / 0.02f) * (0.75f + 0.25f * std::exp(-t * 5));
        if (i > length) envelope *= std::max(0.0f, 1 - static_cast<float>(i - length) / (0.12f * mix.rate()));
        // Vibrato arrives only on held notes.
        float vibrato = 1 + 0.004f * std::min(1.0f, t / 0.3f) * std::sin(kTwoPi * 5.5f * t);
        // The vibrato bends the step and not the phase, so the waveform stays continuous while the
        // pitch moves by up to 0.4 percent.
        float inc = hz * vibrato / mix.rate();
        // Dividing by `tanh(drive)` brings full scale back to 1, so more drive changes the tone
        // without raising the peak. The drive must not be 0.
        float value = std::tanh(drive * SoundDsp::Saw(phase, inc)) / std::tanh(drive);
        phase += inc;
        phase -= std::floor(phase);
        mix.Add(start + i, level * envelope * tone.Process(value), pan);
    }
}

void Kick(Mix& mix, int start, float level) {
    int total = static_cast<int>(0.35f * mix.rate());
    float phase = 0;
    for (int i = 0; i < total; ++i) {
        float t = static_cast<float>(i) / mix.rate();
        float hz = 48 + 110 * std::exp(-t * 30);
        // The pitch falls from 158 Hz towards 48 Hz, so the phase is summed step by step;
        // multiplying the current pitch by the time would give the wrong sweep. It is left
        // unwrapped because the whole hit lasts only about 20 cycles.
        phase += hz / mix.rate();
        float envelope = std::exp(-t * 9) * std::min(1.0f, t / 0.001f);
        mix.Add(start + i, level * envelope * std::sin(kTwoPi * phase), 0);
    }
}

void Snare(Mix& mix, int start, float level, SoundDsp::Rng& rng) {
    int total = static_cast<int>(0.22f * mix.rate());
    SoundDsp::Filter noise;
    noise.Set(1900, 0.8f, mix.rate());
    for (int i = 0; i < total; ++i) {
        float t = static_cast<float>(i) / mix.rate();
        // Band-limited noise makes the rattle, and a 190 Hz sine that fades sooner makes the knock
        // of the drum's body.
        float value = noise.Bandpass(rng.Bipolar()) * std::exp(-t * 16) * 1.6f +
                      0.5f * std::sin(kTwoPi * 190 * t) * std::exp(-t * 25);
        mix.Add(start + i, level * value * std::min(1.0f, t / 0.001f), 0.05f);
    }
}

void Hat(Mix& mix, int start, float level, float decay, float pan, SoundDsp::Rng& rng) {
    // After `6 / decay` seconds the envelope is down to about a quarter of a percent, so the hit
    // can stop there: a decay of 30 lasts 0.2 s. The cap of 0.4 s holds for slower decays.
    int total = static_cast<int>(std::min(0.4f, 6 / decay) * mix.rate());
    SoundDsp::Filter noise;
    noise.Set(7500, 0.7f, mix.rate());
    for (int i = 0; i < total; ++i) {
        float t = static_cast<float>(i) / mix.rate();
        mix.Add(start + i, level * noise.Highpass(rng.Bipolar()) * std::exp(-t * decay) * std::min(1.0f, t / 0.0005f),
                pan);
    }
}

// A brush swept across a snare: soft, slow to start.
void Brush(Mix& mix, int start, float level, SoundDsp::Rng& rng) {
    int total = static_cast<int>(0.3f * mix.rate());
    SoundDsp::Filter noise;
    noise.Set(3800, 0.6f, mix.rate());
    for (int i = 0; i < total; ++i) {
        float t = static_cast<float>(i) / mix.rate();
        float envelope = std::min(1.0f, t / 0.015f) * std::exp(-t * 11);
        mix.Add(start + i, level * envelope * noise.Lowpass(rng.Bipolar()), -0.2f);
    }
}

// Each noisy hit draws one random number per sample, even for frames the mix drops. Adding,
// removing or lengthening a hit therefore shifts the numbers of everything after it, the melody
// included.
void Drums(Mix& mix, const Song& song, SoundDsp::Rng& rng) {
    int bars = song.style.bars;
    for (int bar = 0; bar < bars; ++bar) {
        // The first two bars keep time on the cymbals only, an intro the loop comes back to.
        bool full = bar >= 2;
        for (int beat = 0; beat < 4; ++beat) {
            float at = static_cast<float>(bar * 4 + beat);
            switch (song.style.drums) {
                case 0:
                    if (full && (beat == 0 || beat == 2)) Kick(mix, song.Frame(at), 0.45f);
                    if (full && (beat == 1 || beat == 3)) Brush(mix, song.Frame(at), 0.5f, rng);
                    Hat(mix, song.Frame(at), 0.12f, 30, 0.35f, rng);
                    // The half-beat position goes through `Frame`, which is where the swing
                    // reaches the hats.
                    Hat(mix, song.Frame(at + 0.5f), 0.07f, 45, 0.35f, rng);
                    break;
                case 1:
                    if (full) Kick(mix, song.Frame(at), 0.8f);
                    if (full && (beat == 1 || beat == 3)) Snare(mix, song.Frame(at), 0.5f, rng);
                    Hat(mix, song.Frame(at + 0.5f), 0.16f, 40, 0.3f, rng);
                    break;
                default:
                    if (full) Kick(mix, song.Frame(at), 0.85f);
                    // An extra kick on the last eighth of every second bar leads into the next
                    // chord, since chords change on even bars.
                    if (full && beat == 3 && bar % 2 == 1) Kick(mix, song.Frame(at + 0.5f), 0.6f);
                    if (full && (beat == 1 || beat == 3)) Snare(mix, song.Frame(at), 0.6f, rng);
                    for (int sixteenth = 0; sixteenth < 4; ++sixteenth)
                        Hat(mix, song.Frame(at + 0.25f * static_cast<float>(sixteenth)), sixteenth % 2 ? 0.07f : 0.12f,
                            55, 0.25f, rng);
                    break;
            }
        }
    }
}

void Harmony(Mix& mix, const Song& song) {
    const SoundMusic::Style& style = song.style;
    // Chords are laid in pairs of bars, so an even bar count fills the loop exactly.
    for (int bar = 0; bar < style.bars; bar += 2) {
        int root = song.ChordRoot(bar);
        int start = song.Frame(static_cast<float>(bar * 4));
        // The length is the difference of two rounded positions, so one pad ends on the very frame
        // where the next begins and rounding never adds up.
        int length = song.Frame(static_cast<float>(bar * 4 + 8)) - start;
        float pans[] = {-0.5f, 0.1f, 0.55f};
        // Steps of two scale degrees stack thirds into a triad. In a minor key on 57, root 0 gives
        // 57, 60 and 64, raised an octave to 69, 72 and 76.
        for (int voice = 0; voice < 3; ++voice)
            Pad(mix, static_cast<float>(song.Degree(root + voice * 2) + 12), start, length, 0.06f, pans[voice],
                style.padBrightness);
        for (int beat = 0; beat < 8; ++beat) {
            float at = static_cast<float>(bar * 4 + beat);
            float bassNote = static_cast<float>(song.Degree(root) - 12);
            if (style.drums == 0) {
                // Walking between root and fifth, one note a beat.
                float note = beat % 2 ? static_cast<float>(song.Degree(root + 4) - 12) : bassNote;
                // Sounding for 0.9 of a beat leaves a small gap, so repeated notes are heard
                // apart.
                Bass(mix, note, song.Frame(at), song.Frame(at + 0.9f) - song.Frame(at), 0.32f);
            } else {
                for (int half = 0; half < 2; ++half) {
                    float eighth = at + 0.5f * static_cast<float>(half);
                    // With the four-on-the-floor drums, the second eighth of beats 1 and 3
                    // (counted from 0) jumps up an octave.
                    float note = (style.drums == 1 && half == 1 && beat % 2 == 1) ? bassNote + 12 : bassNote;
                    Bass(mix, note, song.Frame(eighth), song.Frame(eighth + 0.45f) - song.Frame(eighth), 0.3f);
                }
            }
        }
    }
}

void Arpeggio(Mix& mix, const Song& song) {
    const SoundMusic::Style& style = song.style;
    if (style.arpLevel <= 0) return;
    // Offsets from the chord's root in scale degrees: root, third, fifth and, at 7, the octave.
    // With brushes the eight steps fill a bar; otherwise sixteenths play them twice.
    const int pattern[] = {0, 2, 4, 7, 4, 2, 4, 7};
    float step = style.drums == 0 ? 0.5f : 0.25f;
    int steps = static_cast<int>(4.0f / step);
    for (int bar = 0; bar < style.bars; ++bar) {
        int root = song.ChordRoot(bar);
        for (int i = 0; i < steps; ++i) {
            float at = static_cast<float>(bar * 4) + step * static_cast<float>(i);
            int degree = root + pattern[i % 8];
            float pan = (i % 2 ? 0.45f : -0.45f);
            Pluck(mix, static_cast<float>(song.Degree(degree) + 24), song.Frame(at), style.arpLevel * 0.09f, pan);
        }
    }
}

// A two-bar phrase from the key's pentatonic notes, chosen by the seed,
// answered by a variation; it starts in the fifth bar.
void Melody(Mix& mix, const Song& song, SoundDsp::Rng& rng) {
    const SoundMusic::Style& style = song.style;
    if (style.leadLevel <= 0) return;
    const int pentatonic[] = {0, 1, 2, 4, 5};  // scale degrees that never clash
    struct Note {
        float beat;
        float length;
        int degree;
    };
    std::vector<Note> phrase;
    float beat = 0;
    // Here `degree` counts pentatonic steps, five to the octave, and not scale degrees. Step 7 is
    // octave 1, index 2, which is stored as scale degree 9.
    int degree = 7;
    while (beat < 8) {
        // Half a beat comes up 60 percent of the time, one beat 24 percent and one and a half 16
        // percent. The next line trims the last length so the phrase is exactly eight beats.
        float length = rng.Uniform() < 0.6f ? 0.5f : (rng.Uniform() < 0.6f ? 1.0f : 1.5f);
        length = std::min(length, 8 - beat);
        // When this draw fails the time still passes, which leaves a rest.
        if (rng.Uniform() < 0.82f) {
            int move = rng.Pick(5) - 2;
            // The tune moves at most two steps at a time, and the clamp keeps it within about two
            // octaves.
            degree = std::clamp(degree + move, 3, 12);
            int octave = degree / 5;
            phrase.push_back({beat, length, octave * 7 + pentatonic[degree % 5]});
        }
        beat += length;
    }
    // Only whole two-bar phrases are placed, so a style of fewer than six bars has no melody.
    for (int bar = 4; bar + 2 <= style.bars; bar += 2) {
        bool answer = (bar / 2) % 2 == 1;
        for (const Note& note : phrase) {
            // The phrase at bar 4 is plain and the one at bar 6 is the answer: its second half,
            // from beat 4 on, sits one scale degree lower.
            int degreeNow = note.degree + (answer && note.beat >= 4 ? -1 : 0);
            float at = static_cast<float>(bar * 4) + note.beat;
            int start = song.Frame(at);
            int length = song.Frame(at + note.length * 0.9f) - start;
            float midi = static_cast<float>(song.Degree(degreeNow) + 12);
            if (style.drums == 0)
                Keys(mix, midi, start, length, style.leadLevel * 0.16f, 0.2f);
            else
                Lead(mix, midi, start, length, style.leadLevel * 0.1f, -0.15f, style.drums == 2 ? 2.5f : 1.2f);
        }
    }
}

// A ping-pong echo run twice around the loop, keeping the second lap, so
// the echoes of the loop's end sound at its start.
void EchoAround(std::vector<float>& samples, float sampleRate, int delayFrames, float feedback, float wet) {
    size_t frames = samples.size() / 2;
    // Two ring buffers hold the echoes. Their length is the delay and also the divisor for `at`,
    // so it must be at least one frame.
    std::vector<float> left(static_cast<size_t>(delayFrames), 0.0f), right(static_cast<size_t>(delayFrames), 0.0f);
    SoundDsp::Smoother darkL, darkR;
    darkL.Set(3000, sampleRate);
    darkR.Set(3000, sampleRate);
    std::vector<float> out(samples.size());
    size_t at = 0;
    for (int lap = 0; lap < 2; ++lap) {
        for (size_t i = 0; i < frames; ++i) {
            float dryL = samples[i * 2], dryR = samples[i * 2 + 1];
            // The slot is read before it is overwritten, so it holds what was stored `delayFrames`
            // steps earlier.
            float echoL = left[at], echoR = right[at];
            // Both dry sides enter on the left, pass to the right one delay later and come back
            // reduced by `feedback`, darker on each pass.
            left[at] = darkL.Process(0.5f * (dryL + dryR) + feedback * echoR);
            right[at] = darkR.Process(echoL);
            at = (at + 1) % left.size();
            // The first lap only fills the delay lines; `at`, the lines and the smoothers carry on
            // into the second lap without a reset.
            if (lap == 1) {
                out[i * 2] = dryL + wet * echoL;
                out[i * 2 + 1] = dryR + wet * echoR;
            }
        }
    }
    samples.swap(out);
}

}  // namespace

const SoundMusic::Style& SoundMusic::StyleFor(int track) {
    // The table is static, so a reference or pointer to a style stays valid after the call.
    static const Style styles[] = {
        {"Sunset Drive", 112, 16, 57, true, {0, 5, 2, 6}, 0, 1, 1400, 0.6f, 0.6f},
        {"Harbour Cruise", 88, 12, 50, false, {0, 5, 3, 4, 1, 4}, 0.2f, 0, 900, 0.3f, 0.7f},
        {"Redline", 140, 16, 52, true, {0, 5, 2, 6}, 0, 2, 2200, 0.5f, 0.7f},
    };
    int count = static_cast<int>(std::size(styles));
    // Adding `count` before the second modulo makes negative tracks wrap too: track -1 of 3
    // becomes 2.
    return styles[((track % count) + count) % count];
}

std::vector<float> SoundMusic::Render(const Style& style, uint32_t seed, int sampleRate) {
    SoundDsp::Rng rng(seed * 977u + static_cast<uint32_t>(style.key));
    // Kept as a fraction of frames; rounding happens only in `Song::Frame`, so the beat does not
    // drift along the loop.
    float beatFrames = 60.0f / style.tempo * static_cast<float>(sampleRate);
    Song song{style, beatFrames};
    int loopFrames = song.Frame(static_cast<float>(style.bars * 4));
    // Three extra seconds leave room for the notes that ring past the last bar, the longest being
    // the pad's 0.8 s release.
    Mix mix(loopFrames + 3 * sampleRate, sampleRate);

    Drums(mix, song, rng);
    Harmony(mix, song);
    Arpeggio(mix, song);
    Melody(mix, song, rng);

    std::vector<float>& samples = mix.samples();
    // Folding comes before the echo, which takes the buffer's length as the length of the loop.
    SoundDsp::FoldLoop(samples, 2, loopFrames);
    EchoAround(samples, static_cast<float>(sampleRate), static_cast<int>(0.75f * beatFrames), 0.32f, 0.22f);
    // Bringing the peak to a fixed level first makes the soft clipping below bite equally hard for
    // every style and seed; the second call sets the final level.
    SoundDsp::Normalize(samples, 0.95f);
    for (float& value : samples) value = std::tanh(1.3f * value) / std::tanh(1.3f);
    SoundDsp::Normalize(samples, 0.8f);
    return samples;
}
