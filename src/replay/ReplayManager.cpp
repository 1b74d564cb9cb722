/*
 * Records the racers' poses and inputs step by step and drives the same vehicles from them
 * afterwards. GetRacersAndStartRecording sets up a record per racer and starts recording;
 * FixedUpdate then calls Record or Playback depending on replayState. StopRecording fixes
 * TotalFrames, without which ViewReplay does not start. Playback moves the shared CurrentFrame by
 * PlaybackSpeed, so pausing, rewinding and looping are changes to those two numbers. A loaded
 * ReplayFile enters the same path by replacing the recorded frames.
 */
#include "replay/ReplayManager.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"
#include "presentation/cameras/CameraManager.h"
#include "presentation/hud/RaceUI.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/Skidmark.h"

namespace {

// Until the first lap shows how long a lap takes, the race is reckoned at this average speed.
constexpr float kAssumedAverageSpeed = 25;  // m/s
// Headroom over the expected length, for a slow lap or a respawn.
constexpr float kReserveMargin = 1.3f;
// Without a route to reckon from: ten minutes of racing.
constexpr size_t kFallbackSteps = 30000;

}  // namespace

void ReplayManager::Racer::Reflect(TypeBuilder<Racer>& type) { type.Field("racer", &Racer::racer); }

PITLANE_DEFINE_TYPE(ReplayManager)

void ReplayManager::Reflect(TypeBuilder<ReplayManager>& type) {
    type.Field("replayState", &ReplayManager::replayState)
        .Field("racers", &ReplayManager::racers)
        .Field("CurrentFrame", &ReplayManager::CurrentFrame)
        .Field("TotalFrames", &ReplayManager::TotalFrames)
        .Field("ReplayPercent", &ReplayManager::ReplayPercent)
        .Field("PlaybackSpeed", &ReplayManager::PlaybackSpeed)
        .Method("StopRecording", &ReplayManager::StopRecording)
        .Method("ViewReplay", &ReplayManager::ViewReplay)
        .Method("PauseReplay", &ReplayManager::PauseReplay)
        .Method("ExitReplay", &ReplayManager::ExitReplay)
        .Method("AdjustPlaybackSpeed", &ReplayManager::AdjustPlaybackSpeed)
        .Method("RestartReplay", &ReplayManager::RestartReplay);
}

void ReplayManager::Awake() {
    instance = this;
    replayState = ReplayState::NONE;
}

// Recording and playback both advance on the physics step, so one frame per step at speed 1 gives
// back the recorded pace. In state NONE nothing happens.
void ReplayManager::FixedUpdate() {
    if (replayState == ReplayState::Recording)
        Record();
    else if (replayState == ReplayState::Playing)
        Playback();
}

// --- recording ----------------------------------------------------------------------------

void ReplayManager::GetRacersAndStartRecording(const std::vector<Statistics*>& racersToRecord) {
    // Clearing first destroys the old records with their frames; resizing alone would keep those
    // of the racers that remain.
    racers.clear();
    racers.resize(racersToRecord.size());
    lapWatch_ = nullptr;
    for (size_t k = 0; k < racersToRecord.size(); ++k) {
        Statistics* stats = racersToRecord[k];
        Racer& record = racers[k];
        record.racer = stats->transform();
        record.carController = stats->GetComponent<Car_Controller>();
        record.motorbikeController = stats->GetComponent<Motorbike_Controller>();
        if (Motorbike_Controller* bike = record.motorbikeController; bike && bike->chassis)
            record.motorbikeChassis = bike->chassis->transform();
        // Only the first player found is watched for the end of the first lap.
        if (stats->IsPlayer() && !lapWatch_) lapWatch_ = stats;
    }
    // The new records hold empty blocks, so the old figure must go; otherwise ReserveFrames would
    // think the room was already there and return.
    reservedFrames_ = 0;
    firstLapFrames_ = 0;
    size_t expected = kFallbackSteps;
    if (RaceManager* race = RaceManager::instance; race && race->raceDistance > 0) {
        // For 2000 m and 3 laps this is 6000 / 25 = 240 s; at a step of 0.02 s that makes 12000
        // steps, and about 15600 with the margin.
        float seconds = race->raceDistance * static_cast<float>(std::max(race->totalLaps, 1)) / kAssumedAverageSpeed;
        expected = static_cast<size_t>(seconds / Time::fixedDeltaTime * kReserveMargin) + 1;
    }
    ReserveFrames(expected);
    CurrentFrame = 0;
    TotalFrames = 0;
    replayState = ReplayState::Recording;
}

// Only ever grows: a request at or below the current figure is ignored. Racers with neither
// controller are passed over because Record stores no frames for them.
void ReplayManager::ReserveFrames(size_t frames) {
    if (frames <= reservedFrames_) return;
    for (Racer& record : racers) {
        if (!record.carController && !record.motorbikeController) continue;
        record.vehicleState.reserve(frames);
        if (record.motorbikeChassis) record.motorbikeChassisState.reserve(frames);
    }
    reservedFrames_ = frames;
}

void ReplayManager::ReserveForWholeRace() {
    // Once the player has driven a lap its length is known: make room for the rest of the race now,
    // so no later step has to grow a block.
    if (firstLapFrames_ > 0 || !lapWatch_ || lapWatch_->lap < 2 || racers.empty()) return;
    // A value above 0 also marks the job as done, so later steps leave at the check above. A first
    // lap of 5000 frames in a 3-lap race asks for about 15000 x 1.3 = 19500.
    firstLapFrames_ = racers[0].vehicleState.size();
    RaceManager* race = RaceManager::instance;
    size_t laps = race ? static_cast<size_t>(std::max(race->totalLaps, 1)) : 1;
    ReserveFrames(static_cast<size_t>(static_cast<float>(firstLapFrames_ * laps) * kReserveMargin) + 1);
}

// Takes one frame per racer from the transform, the body and the controller's inputs. Without a
// Rigidbody the velocities keep the defaults of VehicleState.
void ReplayManager::Record() {
    for (Racer& record : racers) {
        Transform* racer = record.racer;
        if (!racer) continue;
        Rigidbody* body = racer->GetComponent<Rigidbody>();
        VehicleState frame;
        frame.Position = racer->position();
        frame.Rotation = racer->rotation();
        if (body) {
            frame.Velocity = body->velocity();
            frame.AngularVelocity = body->angularVelocity();
        }
        if (Car_Controller* car = record.carController) {
            frame.Throttle = car->motorInput;
            frame.Brake = car->brakeInput;
            frame.Handbrake = car->handbrakeInput;
            frame.Steer = car->steerInput;
        } else if (Motorbike_Controller* bike = record.motorbikeController) {
            // No handbrake is read for a bike, so that field keeps its default.
            frame.Throttle = bike->motorInput;
            frame.Brake = bike->brakeInput;
            frame.Steer = bike->steerInput;
            // Pushed in the same step as the vehicle frame below, so one index fits both lists in
            // Playback.
            if (Transform* chassis = record.motorbikeChassis)
                record.motorbikeChassisState.push_back({chassis->localRotation()});
        } else {
            // Without a controller the frame is dropped, and the racer's list stays empty.
            continue;
        }
        record.vehicleState.push_back(frame);
    }
    // After the loop, so that the first lap's count includes the step just recorded.
    ReserveForWholeRace();
}

// Also the last step of ReplayFile::ApplyTo, where it counts the loaded frames. CurrentFrame is
// left alone.
void ReplayManager::StopRecording() {
    replayState = ReplayState::NONE;
    TotalFrames = GetTotalFrames();
}

// The first racer's list stands for the length of the replay; Playback checks the others against
// their own sizes.
int ReplayManager::GetTotalFrames() const {
    return racers.empty() ? 0 : static_cast<int>(racers[0].vehicleState.size());
}

// --- playback -----------------------------------------------------------------------------

void ReplayManager::ShowReplayCamera() {
    if (CameraManager* cameras = CameraManager::instance) cameras->ActivateCinematicCamera();
}

void ReplayManager::ViewReplay() {
    if (TotalFrames <= 0) return;
    ShowReplayCamera();
    DisableInputs();
    if (RaceManager* race = RaceManager::instance) race->SwitchRaceState(RaceState::Replay);
    replayState = ReplayState::Playing;
    // Only a replay that starts at the beginning clears the skid marks; one that resumes further
    // on keeps them.
    if (CurrentFrame <= 2) ResetRaceValues();
}

// Playback writes the recorded inputs into the controllers itself, so the racers' own input is
// switched off first.
void ReplayManager::DisableInputs() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    for (const Racer& record : racers)
        if (record.racer) race->DisableRacerInput(record.racer->gameObject());
}

// Settles the frame number first, including the ends of the replay, and only then places the
// racers, so they all show the same step.
void ReplayManager::Playback() {
    const int frames = GetTotalFrames();
    if (frames <= 0) return;
    // Speed 4 goes from frame 10 to 14, speed -2 from 10 to 8.
    CurrentFrame += PlaybackSpeed;
    // A rewind that reaches the start plays on at normal speed, from the start and not before it.
    if (CurrentFrame <= 2) {
        // Rewinding at -4 from frame 3 gives -1, which becomes 0, and the speed returns to 1.
        // Without the clamp the casts to size_t below would turn a negative frame into a huge
        // index.
        CurrentFrame = std::max(CurrentFrame, 0);
        AdjustPlaybackSpeed(1);
    }
    // With 100 frames, reaching 99 starts over, and frame 0 is placed in this same step.
    if (CurrentFrame >= frames - 1) RestartReplay();
    // Read after the rewind check, which may just have changed the speed.
    const bool normalSpeed = PlaybackSpeed == 1;
    for (const Racer& record : racers) {
        // A racer with fewer frames than the first is left where its last one put it.
        if (static_cast<size_t>(CurrentFrame) >= record.vehicleState.size()) continue;
        SetVehicleStateFromReplayFrame(record, record.vehicleState[static_cast<size_t>(CurrentFrame)], normalSpeed);
        if (record.motorbikeChassis && static_cast<size_t>(CurrentFrame) < record.motorbikeChassisState.size())
            SetMotorbikeChassisRotation(record, record.motorbikeChassisState[static_cast<size_t>(CurrentFrame)]);
    }
    ReplayPercent = TotalFrames > 0 ? static_cast<float>(CurrentFrame) / static_cast<float>(TotalFrames) : 0.0f;
}

void ReplayManager::SetVehicleStateFromReplayFrame(const Racer& record, const VehicleState& frame, bool normalSpeed) {
    Transform* racer = record.racer;
    if (!racer) return;
    Rigidbody* body = racer->GetComponent<Rigidbody>();
    if (body) {
        // At normal speed the body is moved through physics; at other speeds it is made kinematic
        // and its transform is set directly. Set on each frame, so a change of speed takes effect
        // on the next step.
        body->SetIsKinematic(!normalSpeed);
        if (normalSpeed) {
            body->MovePosition(frame.Position);
            body->MoveRotation(frame.Rotation);
        } else {
            racer->SetPositionAndRotation(frame.Position, frame.Rotation);
        }
        body->SetVelocity(frame.Velocity);
        body->SetAngularVelocity(frame.AngularVelocity);
    } else {
        racer->SetPositionAndRotation(frame.Position, frame.Rotation);
    }
    // The controllers get the inputs of the same step as the pose, so throttle and steering match
    // the movement shown.
    if (Car_Controller* car = record.carController) {
        car->motorInput = frame.Throttle;
        car->brakeInput = frame.Brake;
        car->handbrakeInput = frame.Handbrake;
        car->steerInput = frame.Steer;
    } else if (Motorbike_Controller* bike = record.motorbikeController) {
        bike->motorInput = frame.Throttle;
        bike->brakeInput = frame.Brake;
        bike->steerInput = frame.Steer;
    }
}

void ReplayManager::SetMotorbikeChassisRotation(const Racer& record, const MotorbikeChassisState& frame) {
    if (Transform* chassis = record.motorbikeChassis) chassis->SetLocalRotation(frame.chassisRot);
}

// The fade is only started here; the jump to frame 0 does not wait for it. PlaybackSpeed stays as
// it is, so a fast replay loops at its speed.
void ReplayManager::RestartReplay() {
    if (RaceUI* ui = RaceUI::instance) ui->StartRoutine(ui->ScreenFadeOut(0.3f));
    ResetRaceValues();
    CurrentFrame = 0;
}

void ReplayManager::ResetRaceValues() {
    if (Skidmark* marks = Object::FindObjectOfType<Skidmark>()) marks->ClearSkidmarks();
}

// Toggles on PlaybackSpeed. The speed before the pause is not kept: pausing at 4 resumes at 1.
void ReplayManager::PauseReplay() {
    if (PlaybackSpeed != 0) {
        PlaybackSpeed = 0;
        Time::timeScale = 0;
    } else {
        PlaybackSpeed = 1;
        Time::timeScale = 1;
    }
}

// Asking for the speed already set goes back to normal, so 4 twice gives 4, then 1. Asking for 1
// gives 1 either way.
void ReplayManager::AdjustPlaybackSpeed(int speed) {
    PlaybackSpeed = speed == PlaybackSpeed ? 1 : speed;
    // Lifts the stop that PauseReplay put on time, so choosing a speed also ends a pause.
    if (Time::timeScale < 1) Time::timeScale = 1;
}

void ReplayManager::ExitReplay() {
    if (RaceManager* race = RaceManager::instance) race->SwitchRaceState(RaceState::Complete);
    // Also restores the time scale, so leaving a paused replay does not leave the game standing
    // still.
    AdjustPlaybackSpeed(1);
}
