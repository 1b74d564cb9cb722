#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// A line along a lap that estimates the player's live position: the player is 1 + the AI cars that passed it
// since it was last switched on. The player's pass switches it off, so later AI cars are not counted.
class PostionCheck : public Behaviour {
    PITLANE_OBJECT(PostionCheck, Behaviour)
public:
    static inline Ref<PostionCheck> Instances;

    bool check = false;
    int pos = 0;

    void Awake() override;
    void OnEnable() override;
    void OnTriggerEnter(Collider* other) override;
};
