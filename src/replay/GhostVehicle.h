#pragma once

#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "replay/VehicleState.h"

class Car_Controller;
class Motorbike_Controller;

// The best-lap ghost of a time trial. On the player's car it records the lap being driven; the lap
// logic caches the best lap, and the race controller copies the car at each lap start. On that copy
// it strips everything that makes a racer and drives the cached lap once, in step with the player.
// Virtual so a test can listen.
class GhostVehicle : public Behaviour {
    PITLANE_OBJECT(GhostVehicle, Behaviour)
public:
    std::vector<VehicleState> vehicleState;       // the lap being recorded (car) or played (ghost)
    std::vector<VehicleState> vehicleStateCache;  // the best lap
    std::vector<MotorbikeChassisState> motorbikeChassisState;
    // A bike's chassis frames follow the lap cache, so a ghost bike leans as on the lap it drives.
    std::vector<MotorbikeChassisState> motorbikeChassisStateCache;
    bool record = false;
    bool play = false;  // the ghost is playing its lap back (the bike's lean then leaves the chassis alone)
    Ref<Car_Controller> carController;
    Ref<Motorbike_Controller> motorbikeController;
    Ref<Transform> motorbikeChassis;
    int CurrentFrame = 0;

    void Start() override;
    void FixedUpdate() override;

    virtual void StartGhost();
    virtual void CacheValues();
    virtual void UseCachedValues();
    virtual void ClearValues();

    void Record();
    void Playback();

    // The best lap of the track is kept in the save folder, so the ghost is there on the next visit.
    static std::string BestLapPath();
    // Writes the cached lap when it is quicker (fewer steps) than the kept one.
    void SaveBestLap() const;
    // Puts the kept lap in the cache; false when there is none for this track (or it is unreadable).
    bool LoadBestLap();

private:
    void FindControllers();
};
