#pragma once

#include "platform/scene/Behaviour.h"
#include "race/RoutePoint.h"

class Transform;

// The course an AI driver follows where no race controller runs a race (a career level, say): the point to
// steer at, the racer's own point on the route, whether it is under way, and how to put it back on the road.
// A driver with no course takes all of these from the race: its progress tracker and the race controller.
class OpponentCourse : public Behaviour {
    PITLANE_OBJECT(OpponentCourse, Behaviour)
public:
    // The look-ahead point to steer at, or null while there is none.
    virtual Transform* Target() const = 0;
    // Whether the racer is under way: the stuck check and the respawn wait for it.
    virtual bool Started() const = 0;
    // The racer's own point on the route and its distance along it, which grows across laps.
    virtual RoutePoint ProgressPoint() const = 0;
    virtual float ProgressDistance() const = 0;
    // Puts the racer back on the road, facing along the route.
    virtual void Respawn() = 0;
};
