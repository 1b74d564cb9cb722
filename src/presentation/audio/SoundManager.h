#pragma once

#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// The race's standard sounds, by the moment they belong to.
struct DefaultSounds {
    PITLANE_RECORD(DefaultSounds)
    std::shared_ptr<AudioClip> checkpointSound;
    std::shared_ptr<AudioClip> speedTrapSound;
};

// The sound service, as far as the race core calls it. Playing comes with the
// audio work; virtual so a test can listen.
class SoundManager : public Behaviour {
    PITLANE_OBJECT(SoundManager, Behaviour)
public:
    static inline Ref<SoundManager> instance;

    DefaultSounds defaultSounds;

    void Awake() override { instance = this; }

    // Plays the clip once, flat.
    virtual void PlayDefaultSound(std::shared_ptr<AudioClip> c);
    // A positional one-shot ("One shot audio") that removes itself when the clip has played.
    virtual void PlayClip(std::shared_ptr<AudioClip> clip, Vector3 position, float volume, float minDistance);
};
