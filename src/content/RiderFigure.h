#pragma once

#include <vector>

#include "platform/core/Color.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Material;
class Renderer;

// The driver of a car or the rider of a motorbike, built when it wakes as a humanoid rig (bones named for the
// animator) carrying simple body parts: helmet with visor, suit, gloves and boots. It also builds the two
// reference hands, curled round a grip, that the rider IK copies the fingers from. Far from the camera the
// figure is not drawn: at that size it is a few pixels behind the glass.
class RiderFigure : public Behaviour {
    PITLANE_OBJECT(RiderFigure, Behaviour)
public:
    Color suitColor{0.15f, 0.2f, 0.55f};
    Color helmetColor{0.95f, 0.95f, 0.95f};
    bool rider = false;       // astride a motorbike rather than seated in a car
    float drawDistance = 50;  // metres from the main camera

    void Awake() override;
    void LateUpdate() override;

    bool drawn() const { return drawn_; }

private:
    std::vector<Ref<Renderer>> parts_;
    bool drawn_ = true;
};
