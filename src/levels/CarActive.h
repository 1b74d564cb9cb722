#pragma once

#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "shell/GameData.h"

// Turns on the garage car the profile has selected, out of one object per garage car.
class CarActive : public Behaviour {
    PITLANE_OBJECT(CarActive, Behaviour)
public:
    std::vector<Ref<GameObject>> Cars;
    Ref<GameData> Gdata;

    void Start() override;
};
