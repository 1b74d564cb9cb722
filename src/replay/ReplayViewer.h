#pragma once

#include "platform/scene/Behaviour.h"
#include "replay/ReplayFile.h"

// Watches a saved race: it waits for the track's race to start recording (its racers then stand on the
// grid as the file's did), puts the file's frames in the recorder and opens the replay. A file that does
// not fit the race (another track, other racers) is refused with one error and the game closes. The replay
// runs at the speed of the "replaySpeed" setting (normal speed when unset) from its first frames on.
class ReplayViewer : public Behaviour {
    PITLANE_OBJECT(ReplayViewer, Behaviour)
public:
    ReplayFile file;
    bool shown = false;
    bool speedSet = false;  // the setting's speed has been applied

    void Update() override;
};
