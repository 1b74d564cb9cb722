#pragma once

#include <string>

#include "platform/input/KeyCode.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Text;

// A plain read-out of the player's speed, lap and position, and a key to
// quit: enough to drive a race until the real race screens take over.
// Escape belongs to the race (it pauses, through the player's controls).
class DebugHud : public Behaviour {
    PITLANE_OBJECT(DebugHud, Behaviour)
public:
    Ref<Text> readout;

    static constexpr KeyCode kQuitKey = KeyCode::F10;

    void Update() override;

    // The line shown for these values.
    static std::string Describe(float speed, bool kph, int lap, int laps, int position, int racers);
    // The keys the player has, as the read-out shows them.
    static std::string Keys(bool paused);

private:
    Ref<GameObject> player_;  // the last one found, while it stays the active "Player"
};
