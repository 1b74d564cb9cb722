#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

class AudioSource;
class AudioListener;

// Plays what the scene's audio sources ask for. Each source's sounds are
// voices: the engine moves them with their source, attenuates and pans them
// for the listener, routes them through the mixer and glides every volume
// change so nothing clicks. Positions and playing time are the engine's own
// bookkeeping, advanced by the unscaled frame time, so the game sees the
// same playback on speakers, on the loopback device and with no device.
//
// The device opens on first use: speakers in the windowed game when the
// machine has sound, else OpenAL's loopback device, which mixes exactly one
// frame's worth of sound each frame and prints nothing. PITLANE_AUDIO set to
// "device", "loopback" or "none" overrides the choice.
class AudioEngine {
public:
    enum class Backend { None, Speakers, Loopback };

    // Runs without any sound device, whatever PITLANE_AUDIO says; sources keep
    // their state, nothing is mixed. The device is chosen with the first sound,
    // so call this before any plays; it lasts until Shutdown.
    static void UseNoDevice();
    // For runs nobody listens to or asks after (simulations): besides having no
    // device, sounds start no voice at all, so sources never report playing
    // and any number of them costs nothing. Lasts until Shutdown.
    static void KeepNoVoices();

    // Joins the frame as the "audio" subsystem.
    static void Register();

    static Backend backend();
    static std::string deviceName();
    // Samples per second of the mix (0 without a device).
    static int sampleRate();

    // Moves every voice on by `seconds` and, on loopback, mixes that much.
    // The frame calls this with the unscaled frame time.
    static void Advance(float seconds);
    // Loopback only: moves on by exactly `frames` sample frames and returns
    // the mix, interleaved left/right. Empty on any other backend.
    static std::vector<float> RenderForTest(int frames);
    // The mix of the last Advance, interleaved left/right (loopback only).
    static const std::vector<float>& lastMix();

    // Voices still sounding, fading ones included.
    static int activeVoiceCount();

    // --- used by AudioSource, AudioListener and AudioClip ---
    using VoiceId = uint64_t;
    static void AddSource(AudioSource* source);
    static void RemoveSource(AudioSource* source);
    static void AddListener(AudioListener* listener);
    static void RemoveListener(AudioListener* listener);
    // 0 when there is no free voice.
    static VoiceId StartVoice(AudioSource* owner, std::shared_ptr<const AudioClip> clip, bool oneShot,
                              float volumeScale, float startTime);
    // Fades the voice out and frees it.
    static void StopVoice(VoiceId voice);
    static void StopVoicesOf(const AudioSource* owner);
    static void PauseVoicesOf(const AudioSource* owner, bool paused);
    static bool IsVoicePlaying(VoiceId voice);
    // Playing or paused; false once it has ended or was stopped.
    static bool IsVoiceAlive(VoiceId voice);
    static bool HasVoices(const AudioSource* owner);
    static float VoiceTime(VoiceId voice);
    static void SeekVoice(VoiceId voice, float seconds);
    static void ReleaseBuffer(AudioClip::DeviceBuffer& buffer);

    static void Boot();
    static void Shutdown();
};
