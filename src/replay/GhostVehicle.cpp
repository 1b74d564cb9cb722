/*
 * Records a car's or motorbike's lap, one frame per physics step, and drives a copy of the vehicle
 * through it again. Record appends to the live lists; CacheValues sets the lap aside and, while
 * recording, offers it to the disk, from where LoadBestLap refills the cache. UseCachedValues puts
 * the cached lap into the live lists, which the copied vehicle carries along, and StartGhost
 * strips that copy for Playback. A frame's index is its time, so the chassis list has to keep step
 * with the frame list.
 */
#include "replay/GhostVehicle.h"

#include <filesystem>
#include <optional>

#include "platform/app/Engine.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/TimeTrialConfig.h"
#include "replay/ReplayFile.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/Wheels.h"

PITLANE_DEFINE_TYPE(GhostVehicle)

void GhostVehicle::Reflect(TypeBuilder<GhostVehicle>& type) {
    // The lists and switches are copied with the car, so the ghost starts with the cached lap.
    type.Field("vehicleState", &GhostVehicle::vehicleState)
        .Field("vehicleStateCache", &GhostVehicle::vehicleStateCache)
        .Field("motorbikeChassisState", &GhostVehicle::motorbikeChassisState)
        .Field("motorbikeChassisStateCache", &GhostVehicle::motorbikeChassisStateCache)
        .Field("record", &GhostVehicle::record)
        .Field("play", &GhostVehicle::play)
        .Field("CurrentFrame", &GhostVehicle::CurrentFrame)
        .Method("StartGhost", &GhostVehicle::StartGhost)
        .Method("CacheValues", &GhostVehicle::CacheValues)
        .Method("UseCachedValues", &GhostVehicle::UseCachedValues)
        .Method("ClearValues", &GhostVehicle::ClearValues);
}

void GhostVehicle::Start() {
    FindControllers();
    // The counter is copied along with the car, so it is reset for the copy's own playback.
    CurrentFrame = 0;
}

void GhostVehicle::FindControllers() {
    carController = GetComponent<Car_Controller>();
    motorbikeController = GetComponent<Motorbike_Controller>();
    if (Motorbike_Controller* bike = motorbikeController; bike && bike->chassis)
        motorbikeChassis = bike->chassis->transform();
}

void GhostVehicle::FixedUpdate() {
    if (record) Record();
    if (play) Playback();
}

void GhostVehicle::Record() {
    Rigidbody* body = GetComponent<Rigidbody>();
    VehicleState frame;
    frame.Position = transform()->position();
    frame.Rotation = transform()->rotation();
    if (body) {
        frame.Velocity = body->velocity();
        frame.AngularVelocity = body->angularVelocity();
    }
    if (Car_Controller* car = carController) {
        frame.Throttle = car->motorInput;
        frame.Brake = car->brakeInput;
        frame.Handbrake = car->handbrakeInput;
        frame.Steer = car->steerInput;
    } else if (Motorbike_Controller* bike = motorbikeController) {
        frame.Throttle = bike->motorInput;
        frame.Brake = bike->brakeInput;
        frame.Steer = bike->steerInput;
        // Pushed in the same step as the frame below, so both lists share an index. A bike without
        // a chassis records frames alone.
        if (Transform* chassis = motorbikeChassis) motorbikeChassisState.push_back({chassis->localRotation()});
    } else {
        // Without a controller there are no inputs to replay, and the step adds no frame.
        return;
    }
    vehicleState.push_back(frame);
}

void GhostVehicle::CacheValues() {
    vehicleStateCache = vehicleState;
    motorbikeChassisStateCache = motorbikeChassisState;
    // StartGhost turns record off, so a playing ghost does not write its copy of the lap to disk.
    if (record) SaveBestLap();
}

std::string GhostVehicle::BestLapPath() {
    return Engine::dataDir() + "/ghosts/" + RaceManager::BestTimeKeySuffix() + ".plghost";
}

void GhostVehicle::SaveBestLap() const {
    // Playback steps to frame 1 first and stops at the last index, so two frames would end at
    // once; three show one.
    if (vehicleStateCache.size() < 3) return;
    const std::string path = BestLapPath();
    std::string error;
    // Frames are physics steps, so fewer frames mean a quicker lap. A kept lap of 3000 frames
    // stands against a new one of 3000 or 3100 and gives way to one of 2999. A file that cannot be
    // read, or that holds other than one racer, is replaced.
    if (std::optional<ReplayFile> kept = ReplayFile::Read(path, error);
        kept && kept->racers.size() == 1 && kept->racers[0].frames.size() <= vehicleStateCache.size())
        return;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    ReplayFile file;
    file.track = RaceManager::BestTimeKeySuffix();
    ReplayFile::Racer lap;
    lap.name = gameObject()->name;
    lap.motorbike = static_cast<bool>(motorbikeController);
    lap.frames = vehicleStateCache;
    // A chassis list of another length would put rotations on the wrong frames, so it is left out
    // of the file.
    if (motorbikeChassisStateCache.size() == vehicleStateCache.size()) lap.chassis = motorbikeChassisStateCache;
    file.racers.push_back(std::move(lap));
    if (std::string failed = file.Write(path); !failed.empty())
        Log::Warning("The best lap's ghost was not kept: " + failed);
}

bool GhostVehicle::LoadBestLap() {
    const std::string path = BestLapPath();
    // A track without a kept lap is a normal case, so it gives no warning.
    if (!std::filesystem::exists(path)) return false;
    std::string error;
    std::optional<ReplayFile> kept = ReplayFile::Read(path, error);
    if (kept && kept->racers.size() != 1) error = "The ghost " + path + " holds no single lap.";
    // Checked once the file has passed so far, so an earlier error is not overwritten.
    if (kept && error.empty()) {
        if (std::string other = kept->CheckTrack(RaceManager::BestTimeKeySuffix()); !other.empty())
            error = "The ghost " + path + " " + other + ".";
    }
    if (!kept || !error.empty()) {
        Log::Warning(error + " The time trial starts without it.");
        return false;
    }
    // Fills the cache alone; the live lists wait for UseCachedValues. A rejected file has returned
    // above and leaves the cache as it was.
    vehicleStateCache = kept->racers[0].frames;
    motorbikeChassisStateCache = kept->racers[0].chassis;
    return !vehicleStateCache.empty();
}

void GhostVehicle::UseCachedValues() {
    // An empty cache leaves the live lists as they are instead of wiping them.
    if (vehicleStateCache.empty()) return;
    vehicleState = vehicleStateCache;
    motorbikeChassisState = motorbikeChassisStateCache;
}

void GhostVehicle::ClearValues() {
    // The cache stays, so the lap can be used again.
    vehicleState.clear();
    motorbikeChassisState.clear();
}

void GhostVehicle::StartGhost() {
    // A copy made at the start line arrives with record on and would otherwise append frames to
    // the very list it plays.
    record = false;
    play = true;
    // The copy has not started yet: its controllers are found here so the first step can drive it.
    FindControllers();
    GameObject* root = gameObject();
    // OwnerOf knows a racer by its Statistics, so a ghost that kept one could be taken for a
    // racer.
    for (Statistics* stats : root->GetComponentsInChildren<Statistics>(true)) Object::DestroyImmediate(stats);
    for (ProgressTracker* tracker : root->GetComponentsInChildren<ProgressTracker>(true))
        Object::DestroyImmediate(tracker);
    // A ghost made at the start line copies the run-up too, which must not start the race again.
    for (TimeTrialConfig* runUp : root->GetComponentsInChildren<TimeTrialConfig>(true)) Object::DestroyImmediate(runUp);
    for (AudioSource* source : root->GetComponentsInChildren<AudioSource>(true)) source->mute = true;
    for (ParticleSystem* particles : root->GetComponentsInChildren<ParticleSystem>(true))
        particles->gameObject()->SetActive(false);
    for (Wheels* wheel : root->GetComponentsInChildren<Wheels>(true)) wheel->SetEnabled(false);
    // The brake-light group sits on the car, or on a bike's chassis.
    for (Transform* part : {transform()->Find("BrakeLights"), transform()->Find("Chassis/BrakeLights")})
        if (part) Object::Destroy(part->gameObject());
}

void GhostVehicle::Playback() {
    CurrentFrame += 1;
    // The size is cast before the subtraction, so an empty list gives -1 and ends playback instead
    // of wrapping to a huge number. Of 100 frames, 1 to 98 are played and the next step destroys
    // the ghost.
    if (CurrentFrame >= static_cast<int>(vehicleState.size()) - 1) {
        play = false;
        Object::Destroy(gameObject());
        return;
    }
    const VehicleState& frame = vehicleState[static_cast<size_t>(CurrentFrame)];
    if (Rigidbody* body = GetComponent<Rigidbody>()) {
        body->MovePosition(frame.Position);
        body->MoveRotation(frame.Rotation);
        body->SetVelocity(frame.Velocity);
        body->SetAngularVelocity(frame.AngularVelocity);
        body->SetIsKinematic(false);
    } else {
        transform()->SetPositionAndRotation(frame.Position, frame.Rotation);
    }
    // The controller gets the recorded inputs besides the pose, so it holds what the driver was
    // doing in that step.
    if (Car_Controller* car = carController) {
        car->controllable = true;
        car->motorInput = frame.Throttle;
        car->brakeInput = frame.Brake;
        car->handbrakeInput = frame.Handbrake;
        car->steerInput = frame.Steer;
    } else if (Motorbike_Controller* bike = motorbikeController) {
        bike->controllable = true;
        bike->motorInput = frame.Throttle;
        bike->brakeInput = frame.Brake;
        bike->steerInput = frame.Steer;
    }
    // The chassis list can be empty while frames remain, as for a lap saved without it, so its
    // index needs a check of its own.
    if (Transform* chassis = motorbikeChassis; chassis && CurrentFrame < static_cast<int>(motorbikeChassisState.size()))
        chassis->SetLocalRotation(motorbikeChassisState[static_cast<size_t>(CurrentFrame)].chassisRot);
}
