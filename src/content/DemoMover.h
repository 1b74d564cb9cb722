#pragma once

#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"

// Moves its object at a steady speed and reports where it is once a
// second: the smallest scene that shows the frame, routines and the log.
class DemoMover : public Behaviour {
    PITLANE_OBJECT(DemoMover, Behaviour)
public:
    float speed = 2;
    Vector3 direction = Vector3::forward;
    bool randomHeading = true;  // turn to a seeded random heading at start

    void Start() override;
    void Update() override;
    Routine ReportEachSecond();

private:
    int seconds_ = 0;
};
