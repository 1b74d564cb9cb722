#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/ui/TouchField.h"

// A display the player turns about the world's up axis by dragging across TouchField: 10 pixels, 1 degree.
class rotate : public Behaviour {
    PITLANE_OBJECT(rotate, Behaviour)
public:
    Ref<::TouchField> TouchField;
    float CameraAngleY = 0;

    void Start() override;
    void Update() override;
};
