#pragma once

#include "platform/scene/Behaviour.h"

// The ears of the scene: sounds are heard from this object's place and
// facing. With several, the first one enabled is used; with none, from the
// world's origin looking along +z.
class AudioListener : public Behaviour {
    PITLANE_OBJECT(AudioListener, Behaviour)
public:
    // The volume of everything, 0..1.
    static inline float volume = 1;
    // Holds every source except those that ignore the listener's pause.
    static inline bool pause = false;

    ~AudioListener() override;
    void OnEnable() override;
    void OnDisable() override;
};
