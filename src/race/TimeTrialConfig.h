#pragma once

#include "platform/scene/Behaviour.h"

class Collider;

// Runs the start of a time trial on the player's car: an untimed run-up, driven for the player when
// the race asks for it, to the start line, where the timing, the ghost recording and the player's
// control begin. It removes itself a second after the line.
class TimeTrialConfig : public Behaviour {
    PITLANE_OBJECT(TimeTrialConfig, Behaviour)
public:
    bool runningRoutine = false;

    void Start() override;
    void OnTriggerEnter(Collider* other) override;

    Routine StartLine();

private:
    void SetControllable(bool controllable);
};
