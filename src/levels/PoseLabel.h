#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Transform;

// Holds a placement label of the pose display over its racer, turned to face the camera, and hides it while
// the racer is off the road. With no racer set it stands over the player's car of the session.
class PoseLabel : public Behaviour {
    PITLANE_OBJECT(PoseLabel, Behaviour)
public:
    Ref<Transform> racer;
    float height = 1.9f;  // metres above the racer's origin, along the world's up

    void LateUpdate() override;

    // The racer the label stands over this frame, or null.
    Transform* Racer() const;
};
