#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// Arms the start trigger again once a racer passes it, and hides Check.
class PostionCheckStart : public Behaviour {
    PITLANE_OBJECT(PostionCheckStart, Behaviour)
public:
    Ref<GameObject> Check;

    void OnTriggerEnter(Collider* other) override;
};
