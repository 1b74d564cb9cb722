#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/RandomState.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class AudioSource;

// The race's standard sounds, by the moment they belong to.
struct DefaultSounds {
    PITLANE_RECORD(DefaultSounds)
    std::shared_ptr<AudioClip> countdownSound;
    std::shared_ptr<AudioClip> startRaceSound;
    std::shared_ptr<AudioClip> checkpointSound;
    std::shared_ptr<AudioClip> speedTrapSound;
};

// A named extra sound (menu clicks and the like).
struct AdditionalGameSounds {
    PITLANE_RECORD(AdditionalGameSounds)
    std::string soundName;
    std::shared_ptr<AudioClip> sound;
};

enum class PlayMode { Order = 0, Random = 1 };
enum class MusicStart { Immediate = 0, BeforeCountdown = 1, AfterCountdown = 2 };

// The race scene's sound service: the stored master volume, the background music from a list of tracks
// (in order or shuffled), and one-shot effects, flat, at a point, or as short-lived positioned objects.
// Virtual so a test can listen.
class SoundManager : public Behaviour {
    PITLANE_OBJECT(SoundManager, Behaviour)
public:
    static inline Ref<SoundManager> instance;

    Ref<AudioSource> audioSource;
    DefaultSounds defaultSounds;
    std::vector<AdditionalGameSounds> additionalGameSounds;
    MusicStart musicStart = MusicStart::Immediate;
    PlayMode playMode = PlayMode::Order;
    float musicVolume = 0.25f;
    std::vector<std::shared_ptr<AudioClip>> backgroundMusic;
    Ref<AudioSource> bgmAudio;
    int trackIndex = 0;
    int lastIndex = 0;
    // The music ends with the player's race, so the results are heard over the engines alone.
    bool stopMusicAtFinish = true;

    void Awake() override;
    void Start() override;
    void Update() override;

    void SetVolume();
    void StartMusic();
    void PlayMusicTrack(int index);
    void NewRandomTrack();
    // Plays the clip once, flat.
    virtual void PlayDefaultSound(std::shared_ptr<AudioClip> c);
    void PlaySound(const std::string& name, bool sound2D);
    void PlaySoundAtLocation(const std::string& name, Vector3 location);
    // A positional one-shot ("One shot audio") that removes itself when the clip has played.
    virtual void PlayClip(std::shared_ptr<AudioClip> clip, Vector3 position, float volume, float minDistance);

private:
    AudioSource* OwnSource();
    // The shuffle draws from a sequence of its own: the race's shared sequence stays as it would be without music.
    int DrawTrack();
    RandomState musicRandom_;
    bool musicStopped_ = false;
};
