#pragma once

#include <cstdint>
#include <vector>

// The background music: a small sequencer that plays chord progressions on
// pads, bass, an arpeggio, a seeded melody and drums, and renders them as
// one seamless stereo loop of whole bars.
class SoundMusic {
public:
    struct Style {
        const char* name;
        float tempo;  // beats per minute
        int bars;     // of four beats
        int key;      // MIDI note of the tonic
        bool minor;
        std::vector<int> chords;  // scale degrees, 0-based, one per two bars
        float swing;              // 0 straight .. 0.33 triplet feel
        int drums;                // 0 brushes, 1 four on the floor, 2 driving
        float padBrightness;      // pad filter cutoff in Hz
        float arpLevel;
        float leadLevel;
    };

    static const Style& StyleFor(int track);
    // Interleaved stereo at `sampleRate`.
    static std::vector<float> Render(const Style& style, uint32_t seed, int sampleRate);
};
