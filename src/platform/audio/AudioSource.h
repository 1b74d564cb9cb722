#pragma once

#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEngine.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"

// Plays clips from its object's place in the world. The fields are read
// every frame, so writing `pitch` or `volume` changes a sound already
// playing; assigning another clip stops it.
class AudioSource : public Behaviour {
    PITLANE_OBJECT(AudioSource, Behaviour)
public:
    std::shared_ptr<AudioClip> clip;
    // A group of the game's mixer ("Sfx"); empty plays through "Master".
    std::string outputAudioMixerGroup;
    bool mute = false;
    bool playOnAwake = true;  // plays whenever the source is enabled
    bool loop = false;
    bool ignoreListenerPause = false;
    float volume = 1;         // 0..1
    float pitch = 1;          // playback speed: 2 is an octave up
    float spatialBlend = 0;   // 0 flat (2D), 1 fully placed in the world (3D)
    float minDistance = 1;    // full volume up to here, then falling as minDistance / distance
    float maxDistance = 500;  // no quieter beyond here

    ~AudioSource() override;

    // Starts `clip` from the beginning (or from SetTime's position).
    void Play();
    // Stops the clip and every one-shot of this source.
    void Stop();
    // Holds the clip and the one-shots where they are; UnPause goes on.
    void Pause();
    void UnPause();
    // Plays `clip` once over whatever else this source plays; the
    // one-shot follows the source but leaves `isPlaying` alone.
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);

    bool isPlaying() const;
    // The playing position of `clip` in seconds.
    float time() const;
    void SetTime(float seconds);

    // A temporary object "One shot audio" at `position` that plays the clip
    // fully in 3D and destroys itself when the clip has ended.
    static AudioSource* PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, const Vector3& position,
                                        float volume = 1);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Set on the objects that PlayClipAtPoint makes.
    bool destroysWhenDone() const { return destroyWhenDone_; }
    AudioEngine::VoiceId mainVoice() const { return voice_; }

private:
    AudioEngine::VoiceId voice_ = 0;
    float startTime_ = 0;
    bool destroyWhenDone_ = false;
    bool registered_ = false;
};
