#pragma once

#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

class Car_Controller;

// Drives a level's AI car along the route of the track it stands on: it steers towards a point a little
// ahead on the route, keeps to its own lane, and holds its authored speed, less in bends. The level's rivals
// use it rather than the race AI, so that each layout sets how fast they are with one number per car.
class LevelDriver : public Behaviour {
    PITLANE_OBJECT(LevelDriver, Behaviour)
public:
    float maxSpeed = 120;       // in the car's speed unit
    float cornerSpeed = 0.55f;  // share of maxSpeed kept through a right-angle bend
    float lookAhead = 14;       // metres along the route
    float laneOffset = 0;       // metres to the right of the route
    float startDelay = 0;       // seconds before it sets off

    void Start() override;
    void FixedUpdate() override;

    // The route's waypoints it follows, in driving order.
    const std::vector<Ref<Transform>>& route() const { return route_; }

private:
    void FindRoute();
    Vector3 PointAhead(float distance) const;
    float BendAhead() const;

    std::vector<Ref<Transform>> route_;
    size_t next_ = 0;
    float waited_ = 0;
    Car_Controller* car_ = nullptr;
};
