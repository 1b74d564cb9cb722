#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// A garage car on its display spot: a copy of the car's prefab that only shows itself (nothing drives,
// falls, sounds or races), turning slowly about its upright axis.
class GarageCarModel : public Behaviour {
    PITLANE_OBJECT(GarageCarModel, Behaviour)
public:
    Ref<GameObject> car;  // the car's prefab
    float degreesPerSecond = 20;

    void Awake() override;
    void Update() override;

    GameObject* model() const { return model_.get(); }

private:
    Ref<GameObject> model_;
};
