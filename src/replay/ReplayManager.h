#pragma once

#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "replay/VehicleState.h"

class Car_Controller;
class Motorbike_Controller;
class Rigidbody;
class Statistics;

enum class ReplayState { Recording = 0, Playing = 1, NONE = 2 };

// The race recorder and player. It sits on the race controller's object, records one frame per
// racer every physics step from the start until the player finishes or is knocked out, and plays
// the race back: at speed 1 through the physics engine, at other speeds (and rewinding) by placing
// the bodies, looping at the end.
class ReplayManager : public Behaviour {
    PITLANE_OBJECT(ReplayManager, Behaviour)
public:
    // One recorded racer. Its frames are one contiguous block, reserved ahead for the race.
    struct Racer {
        PITLANE_RECORD(Racer)
        Ref<Transform> racer;
        std::vector<VehicleState> vehicleState{};
        Ref<Car_Controller> carController{};
        Ref<Motorbike_Controller> motorbikeController{};
        Ref<Transform> motorbikeChassis{};
        std::vector<MotorbikeChassisState> motorbikeChassisState{};
    };

    static inline Ref<ReplayManager> instance;

    ReplayState replayState = ReplayState::NONE;
    std::vector<Racer> racers = std::vector<Racer>(100);
    int CurrentFrame = 0;
    int TotalFrames = 0;
    float ReplayPercent = 0;  // how far the playback is, for the replay screen's bar
    int PlaybackSpeed = 1;    // frames per physics step; 0 paused, negative rewinds

    void Awake() override;
    void FixedUpdate() override;

    void GetRacersAndStartRecording(const std::vector<Statistics*>& racersToRecord);
    void StopRecording();
    void ViewReplay();
    void PauseReplay();
    void ExitReplay();
    void AdjustPlaybackSpeed(int speed);
    void RestartReplay();
    void ResetRaceValues();
    void DisableInputs();
    void Record();
    void Playback();
    int GetTotalFrames() const;
    static void SetVehicleStateFromReplayFrame(const Racer& racer, const VehicleState& frame, bool normalSpeed);
    static void SetMotorbikeChassisRotation(const Racer& racer, const MotorbikeChassisState& frame);

    // Frames each racer's block holds without growing.
    size_t ReservedFrames() const { return reservedFrames_; }

private:
    // The replay's view; the one place that knows which camera shows it.
    static void ShowReplayCamera();
    // Grows every block to `frames` at once, so recording does not allocate step by step.
    void ReserveFrames(size_t frames);
    void ReserveForWholeRace();

    size_t reservedFrames_ = 0;
    size_t firstLapFrames_ = 0;
    Ref<Statistics> lapWatch_;  // the player, whose first lap sets how much the race needs
};
