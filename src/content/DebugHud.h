#pragma once

#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Text;

// A plain read-out of the player's speed, lap and position, and Escape to
// quit: enough to drive a race until the real race screens take over.
class DebugHud : public Behaviour {
    PITLANE_OBJECT(DebugHud, Behaviour)
public:
    Ref<Text> readout;

    void Update() override;

    // The line shown for these values.
    static std::string Describe(float speed, bool kph, int lap, int laps, int position, int racers);

private:
    Ref<GameObject> player_;  // the last one found, while it stays the active "Player"
};
