#pragma once

#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/timeline/TransformKey.h"

// The race's opening shot. Once the grid is filled it writes a flight into the cut-scene camera's
// timeline (in from high ahead of the pole car, low along the field, and down onto the chase spot behind
// the player's car, where the race camera takes over) and starts the HUD's cut-scene. The keys come from
// the grid each track lays out, so every track gets its own flight. The flight lasts as long as the race
// waits before its countdown, so the race's timing is the same with or without the shot.
// It also carries the choice to show the starting-grid screen first, and starts the countdown from that
// screen when the player confirms.
class GridFlyover : public Behaviour {
    PITLANE_OBJECT(GridFlyover, Behaviour)
public:
    // Holds the camera and the timeline; off until the cut-scene shows it.
    Ref<GameObject> cutSceneCamera;
    bool playCutScene = true;
    // Handed to the race before it spawns; the "raceStartingGrid" setting overrides it.
    bool showStartingGrid = false;
    // The countdown's lead-in once the player leaves the grid screen, seconds.
    float gridCountdownDelay = 1;

    void Start() override;
    void Update() override;

    struct Grid {
        Vector3 front;    // the pole slot
        Vector3 back;     // the last slot
        Vector3 forward;  // the way the grid faces
        Vector3 player;
        Quaternion playerRotation;
    };
    // The chase camera's spot behind a car, as its settings put it.
    struct Chase {
        float distance = 5;
        float height = 1.5f;
        float lookAtHeight = 0.5f;
    };
    // The flight's keys over `duration` seconds, first to last, ending on the chase spot.
    static std::vector<TransformKey> FlightKeys(const Grid& grid, const Chase& chase, float duration);

private:
    void BeginCutScene();
    bool PlayCutScene();
    bool begun_ = false;
};
