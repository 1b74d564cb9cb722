#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// The race's camera switcher, as far as the race core calls it. The cameras
// come with the presentation work; virtual so a test can listen.
class CameraManager : public Behaviour {
    PITLANE_OBJECT(CameraManager, Behaviour)
public:
    static inline Ref<CameraManager> instance;

    void Awake() override { instance = this; }

    virtual void ActivateCinematicCamera() {}
};
