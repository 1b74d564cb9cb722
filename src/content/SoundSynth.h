#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"

enum class VehicleSound { Car, SportsCar, Truck, Motorbike };

// The game's sounds, made by code instead of recorded. Loops (engines,
// nitro, skids, music) join end to start without a seam; engine loops are
// recorded at a low, steady revolution so that raising the pitch (up to
// about 2.5) sweeps them up the rev range. The same seed always makes the
// same samples. Scene files name them "synth/<name>" (see clipNames). The
// samples are made when first needed (AudioClip::CreateDeferred).
class SoundSynth {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kMusicTracks = 3;

    static std::shared_ptr<AudioClip> EngineLoop(VehicleSound vehicle, uint32_t seed = 1);
    static std::shared_ptr<AudioClip> NitroHiss(uint32_t seed = 1);
    static std::shared_ptr<AudioClip> TyreSkid(uint32_t seed = 1);
    // Tyres rolling over grass, dirt or sand.
    static std::shared_ptr<AudioClip> GravelRumble(uint32_t seed = 1);
    static std::shared_ptr<AudioClip> CrashThud(uint32_t seed = 1);
    static std::shared_ptr<AudioClip> Horn();
    static std::shared_ptr<AudioClip> CheckpointChime();
    static std::shared_ptr<AudioClip> SpeedTrapBeep();
    static std::shared_ptr<AudioClip> CountdownBeep();
    static std::shared_ptr<AudioClip> StartBeep();
    static std::shared_ptr<AudioClip> UiClick();
    // Stereo background music, 0..kMusicTracks-1; each 20 to 40 seconds.
    static std::shared_ptr<AudioClip> Music(int track, uint32_t seed = 1);

    // "synth/EngineCar", "synth/Crash2", "synth/Music1", ...
    static std::vector<std::string> clipNames();
    // The clip for one of clipNames(), or nothing.
    static std::shared_ptr<AudioClip> Make(std::string_view name);
    // Lets scene files name these clips; the first use of a name makes it.
    static void RegisterClips();
};
