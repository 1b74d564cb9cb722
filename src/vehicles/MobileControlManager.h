#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class PlayerControl;

// The on-screen controls under the race UI: binds its hold buttons to the
// input bindings, its tap buttons to respawn, camera and pause, and shows
// the touch or the tilt layout as the stored setting says.
class MobileControlManager : public Behaviour {
    PITLANE_OBJECT(MobileControlManager, Behaviour)
public:
    static inline Ref<MobileControlManager> instance;

    Ref<PlayerControl> playerControl;
    Ref<GameObject> touchPanel;
    Ref<GameObject> tiltPanel;

    void Awake() override;
    void Start() override;

    void UpdateControls(PlayerControl* control);
    void SetMobileUiButtons();
};
