#include "vehicles/VehicleShared.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Mathf.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/Transform.h"
#include "presentation/audio/SoundManager.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/VehicleMath.h"
#include "vehicles/Wheels.h"

namespace VehicleShared {

// The fields both controllers have under the same names; each class adds its own after these.
template <class Vehicle>
void ReflectSharedFields(TypeBuilder<Vehicle>& type) {
    using V = Vehicle;
    type.Field("_speedUnit", &V::_speedUnit)
        .Field("wheeltransformList", &V::wheeltransformList)
        .Field("wheelcolliderList", &V::wheelcolliderList)
        .Field("wheelsComponent", &V::wheelsComponent)
        .Field("forwardSlipLimit", &V::forwardSlipLimit)
        .Field("sidewaySlipLimit", &V::sidewaySlipLimit)
        .Field("engineTorque", &V::engineTorque)
        .Field("brakeTorque", &V::brakeTorque)
        .Field("maxSteerAngle", &V::maxSteerAngle)
        .Field("topSpeed", &V::topSpeed)
        .Field("boost", &V::boost)
        .Field("currentSpeed", &V::currentSpeed)
        .Field("brakeForce", &V::brakeForce)
        .Field("numberOfGears", &V::numberOfGears)
        .Field("currentGear", &V::currentGear)
        .Field("gearSpeeds", &V::gearSpeeds)
        .Field("rigid", &V::rigid)
        .Field("centerOfMass", &V::centerOfMass)
        .Field("downforce", &V::downforce)
        .Field("steerHelper", &V::steerHelper)
        .Field("traction", &V::traction)
        .Field("engineAudioSource", &V::engineAudioSource)
        .Field("nitroAudioSource", &V::nitroAudioSource)
        .Field("engineSound", &V::engineSound)
        .Field("nitroSound", &V::nitroSound)
        .Field("crashSounds", &V::crashSounds)
        .Field("controllable", &V::controllable)
        .Field("reversing", &V::reversing)
        .Field("enableSlipstream", &V::enableSlipstream)
        .Field("enableNitro", &V::enableNitro)
        .Field("usingNitro", &V::usingNitro)
        .Field("brakelightGroup", &V::brakelightGroup)
        .Field("speedLimit", &V::speedLimit)
        .Field("velocityDir", &V::velocityDir)
        .Field("currentRotation", &V::currentRotation)
        .Field("topspeedCache", &V::topspeedCache)
        .Field("slipstreamRayHeight", &V::slipstreamRayHeight)
        .Field("slipstreamRayLength", &V::slipstreamRayLength)
        .Field("slipstreamStrength", &V::slipstreamStrength)
        .Field("nitroStrength", &V::nitroStrength)
        .Field("nitroRegenerationRate", &V::nitroRegenerationRate)
        .Field("nitroDepletionRate", &V::nitroDepletionRate)
        .Field("nitroCapacity", &V::nitroCapacity)
        .Field("nitroAddedSpeed", &V::nitroAddedSpeed)
        .Field("nitroTopSpeed", &V::nitroTopSpeed)
        .Field("nitroGroup", &V::nitroGroup)
        .Field("motorInput", &V::motorInput)
        .Field("brakeInput", &V::brakeInput)
        .Field("steerInput", &V::steerInput);
}

// The engine note follows the speed within the gear and the throttle, eased 0.05 per frame.
template <class Vehicle>
void EngineSound(Vehicle& v) {
    if (!v.engineAudioSource) return;
    const float gearTop = v.gearSpeeds[static_cast<size_t>(v.currentGear)];
    const float pitchTarget = (gearTop > 0 ? v.currentSpeed / gearTop : 0) + 1;
    v.engineAudioSource->pitch = Mathf::MoveTowards(v.engineAudioSource->pitch, pitchTarget, 0.05f);
    v.engineAudioSource->volume =
        Mathf::MoveTowards(v.engineAudioSource->volume, Mathf::Abs(v.motorInput) + 0.75f, 0.05f);
}

template <class Vehicle>
void SetUpAudio(Vehicle& v) {
    if (v.engineAudioSource) {
        v.engineAudioSource->clip = v.engineSound;
        v.engineAudioSource->loop = true;
        v.engineAudioSource->spatialBlend = 1;
        v.engineAudioSource->minDistance = 3;
        v.engineAudioSource->Play();
    }
    if (v.nitroAudioSource) {
        v.nitroAudioSource->clip = v.nitroSound;
        v.nitroAudioSource->loop = true;
        v.nitroAudioSource->spatialBlend = 1;
        v.nitroAudioSource->minDistance = 3;
        v.nitroAudioSource->Stop();
    }
}

// Nitro flames are emitted one particle per step, so the group's systems never emit on their own.
template <class Vehicle>
void SilenceNitroGroup(Vehicle& v) {
    if (!v.nitroGroup) return;
    v.nitroGroup->SetActive(true);
    Transform* group = v.nitroGroup->transform();
    for (size_t i = 0; i < group->childCount(); ++i)
        if (auto* particles = group->GetChild(i)->template GetComponent<ParticleSystem>())
            particles->emission.enabled = false;
}

// Racing in another racer's wake: a mass-independent push while on the throttle above 40.
// The end of both controllers' start-up: gear table, audio, speed caches,
// lights and flames off, and no driving before the start signal of a race.
template <class Vehicle>
void FinishStartUp(Vehicle& v) {
    v.gearSpeeds = VehicleMath::BuildGearSpeeds(v.topSpeed, v.numberOfGears);
    v.currentGear = 1;
    SetUpAudio(v);
    v.topspeedCache = v.speedLimit = v.topSpeed;
    v.nitroTopSpeed = v.topSpeed + v.nitroAddedSpeed;
    if (v.brakelightGroup) v.brakelightGroup->SetActive(false);
    SilenceNitroGroup(v);
    if (v.controllable && RaceManager::instance) v.controllable = false;
}

bool RacerNearRay(const Transform* self, const Vector3& origin, const Vector3& direction, float length) {
    for (Statistics* racer : Object::ObjectsOfType<Statistics>()) {
        const Transform* other = racer->transform();
        if (other->IsChildOf(self)) continue;
        const Vector3 toOther = other->position() - origin;
        const float along = Mathf::Clamp(Vector3::Dot(toOther, direction), 0, length);
        if ((toOther - direction * along).sqrMagnitude() <= kRacerReach * kRacerReach) return true;
    }
    return false;
}

template <class Vehicle>
void Slipstream(Vehicle& v) {
    // Only a push can come of the ray, and only on the throttle above 40.
    if (!(v.currentSpeed > 40 && v.motorInput > 0)) return;
    Transform* self = v.transform();
    const Vector3 origin = self->position() + Vector3(0, v.slipstreamRayHeight, 0);
    const Vector3 forward = self->forward();
    // The wake is always another racer's, and most of the time none is ahead: the ray through the whole
    // track is only cast when one is near enough to be met.
    if (!RacerNearRay(self, origin, forward, v.slipstreamRayLength)) return;
    // Our own body is no one to follow: the first thing met beyond it decides. Racers are bodies: when
    // the track comes first, or nothing, there is no wake.
    RaycastHit hit;
    if (!Physics::RaycastPastToBody(origin, forward, self, hit, v.slipstreamRayLength)) return;
    if (hit.collider->gameObject()->layer == ProjectSettings::NameToLayer("IgnoreCollision")) return;
    if (Statistics::OwnerOf(hit.transform)) v.rigid->AddForce(forward * v.slipstreamStrength, ForceMode::Acceleration);
}

template <class Vehicle>
void Nitro(Vehicle& v) {
    const float dt = Time::deltaTime;
    if (v.usingNitro && v.nitroCapacity > 0 && v.motorInput > 0) {
        v.topSpeed = v.nitroTopSpeed;
        v.nitroCapacity = Mathf::MoveTowards(v.nitroCapacity, 0, v.nitroDepletionRate * dt);
        v.rigid->AddForce(v.transform()->forward() * v.nitroStrength, ForceMode::Acceleration);
        if (v.nitroAudioSource) {
            if (!v.nitroAudioSource->isPlaying()) v.nitroAudioSource->Play();
            v.nitroAudioSource->volume = Mathf::Lerp(v.nitroAudioSource->volume, 1, 2 * dt);
            v.nitroAudioSource->pitch = Mathf::Lerp(v.nitroAudioSource->pitch, 1.5f, 2 * dt);
        }
        if (v.nitroGroup) {
            Transform* group = v.nitroGroup->transform();
            for (size_t i = 0; i < group->childCount(); ++i)
                if (auto* particles = group->GetChild(i)->template GetComponent<ParticleSystem>()) particles->Emit(1);
        }
        return;
    }
    // The nitro loop keeps playing, silent, so the next burn starts without a click.
    if (v.nitroAudioSource) {
        v.nitroAudioSource->volume = Mathf::Lerp(v.nitroAudioSource->volume, 0, 2 * dt);
        v.nitroAudioSource->pitch = Mathf::Lerp(v.nitroAudioSource->pitch, 1, 2 * dt);
    }
    v.topSpeed = v.topspeedCache;
    // Holding the button on an empty tank regains nothing.
    if (!v.usingNitro && v.nitroRegenerationRate > 0)
        v.nitroCapacity = Mathf::MoveTowards(v.nitroCapacity, 1, v.nitroRegenerationRate * dt);
}

// One crash clip per contact point, louder the faster we were going.
template <class Vehicle>
void CrashSounds(Vehicle& v, const Collision& collision) {
    if (collision.relativeVelocity.magnitude() < 5) return;
    const float volume = Mathf::InverseLerp(5, 100, v.currentSpeed);
    for (const ContactPoint& contact : collision.contacts) {
        if (!SoundManager::instance || v.crashSounds.empty()) continue;
        const int pick = Random::Range(0, static_cast<int>(v.crashSounds.size()));
        SoundManager::instance->PlayClip(v.crashSounds[static_cast<size_t>(pick)], contact.point, volume, 1);
    }
}

// Coasting without throttle or brake loses speed as an engine brake would.
template <class Vehicle>
void CoastingDrag(Vehicle& v) {
    if (v.motorInput != 0 || v.brakeInput != 0 || v.rigid->velocity().magnitude() <= 1) return;
    const float push = v.velocityDir.z >= 0.01f ? -250.0f : 250.0f;
    v.rigid->AddForce(v.transform()->forward() * push);
}

// Part of each step's heading change is given to the velocity, so the body follows where it points. A sudden
// yaw of ten degrees or more (a wrap through 0/360, a crash) is left alone.
template <class Vehicle>
void TurnVelocityWithHeading(Vehicle& v, float share) {
    const float heading = v.transform()->rotation().eulerAngleY();
    if (Mathf::Abs(v.currentRotation - heading) < 10) {
        const float turn = (heading - v.currentRotation) * share;
        v.rigid->SetVelocity(Quaternion::AngleAxis(turn, Vector3::up) * v.rigid->velocity());
    }
    v.currentRotation = heading;
}

template void ReflectSharedFields<Car_Controller>(TypeBuilder<Car_Controller>&);
template void EngineSound<Car_Controller>(Car_Controller&);
template void SetUpAudio<Car_Controller>(Car_Controller&);
template void SilenceNitroGroup<Car_Controller>(Car_Controller&);
template void FinishStartUp<Car_Controller>(Car_Controller&);
template void Slipstream<Car_Controller>(Car_Controller&);
template void Nitro<Car_Controller>(Car_Controller&);
template void CrashSounds<Car_Controller>(Car_Controller&, const Collision&);
template void CoastingDrag<Car_Controller>(Car_Controller&);
template void TurnVelocityWithHeading<Car_Controller>(Car_Controller&, float);
template void ReflectSharedFields<Motorbike_Controller>(TypeBuilder<Motorbike_Controller>&);
template void EngineSound<Motorbike_Controller>(Motorbike_Controller&);
template void SetUpAudio<Motorbike_Controller>(Motorbike_Controller&);
template void SilenceNitroGroup<Motorbike_Controller>(Motorbike_Controller&);
template void FinishStartUp<Motorbike_Controller>(Motorbike_Controller&);
template void Slipstream<Motorbike_Controller>(Motorbike_Controller&);
template void Nitro<Motorbike_Controller>(Motorbike_Controller&);
template void CrashSounds<Motorbike_Controller>(Motorbike_Controller&, const Collision&);
template void CoastingDrag<Motorbike_Controller>(Motorbike_Controller&);
template void TurnVelocityWithHeading<Motorbike_Controller>(Motorbike_Controller&, float);

}  // namespace VehicleShared
