#pragma once

#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// The replay and finish camera: it jumps to the trackside spot nearest the player's vehicle, watches it
// from there and zooms in as the car draws away.
class CinematicCamera : public Behaviour {
    PITLANE_OBJECT(CinematicCamera, Behaviour)
public:
    Ref<Transform> target;
    Ref<Transform> CameraPositionsParent;
    std::vector<Ref<Transform>> cameraPositions;
    Ref<Transform> closestPosition;
    // With no parent set, the spots of the active track: the object of this name that the track builds.
    std::string spotsObjectName = "CinematicSpots";

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // The field of view the camera settles at for a target this far away.
    static float WantedFieldOfView(float distanceToTarget);

private:
    void CollectSpots(Transform* parent);
};
