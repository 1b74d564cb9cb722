#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Text;

// Pulses a UI text's alpha on real time, so it keeps pulsing while the game is paused.
class TextAlpha : public Behaviour {
    PITLANE_OBJECT(TextAlpha, Behaviour)
public:
    float fadeSpeed = 2;
    Ref<Text> text;

    void Start() override;
    void Update() override;
};
