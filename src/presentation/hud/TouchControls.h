#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class CanvasGroup;

// Shows the on-screen driving controls on touch screens and from the moment a touch (or the mouse, which
// counts as one) arrives, and hides them again on a desktop once keys or a pad are used. While they show,
// the player's input reads them instead of the keyboard. They are faded rather than switched off, so the
// mobile controls still find and bind every button at start.
class TouchControls : public Behaviour {
    PITLANE_OBJECT(TouchControls, Behaviour)
public:
    Ref<CanvasGroup> group;
    bool shown = false;

    void Start() override;
    void Update() override;
    void Show(bool on);
};
