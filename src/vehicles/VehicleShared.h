#pragma once

struct Collision;
struct Vector3;
class Transform;
template <class T>
class TypeBuilder;

// The steps the car and the motorbike controller share letter for letter. They work on any controller
// with the shared vehicle fields; the field table of those is shared too, and each class adds its own fields.
// Defined, for Car_Controller and Motorbike_Controller, in VehicleShared.cpp.
namespace VehicleShared {

// The fields both controllers have under the same names; each class adds its own after these.
template <class Vehicle>
void ReflectSharedFields(TypeBuilder<Vehicle>& type);

// The engine note follows the speed within the gear and the throttle, eased 0.05 per frame.
template <class Vehicle>
void EngineSound(Vehicle& v);

template <class Vehicle>
void SetUpAudio(Vehicle& v);

// Nitro flames are emitted one particle per step, so the group's systems never emit on their own.
template <class Vehicle>
void SilenceNitroGroup(Vehicle& v);

// The end of both controllers' start-up: gear table, audio, speed caches,
// lights and flames off, and no driving before the start signal of a race.
template <class Vehicle>
void FinishStartUp(Vehicle& v);

// Racing in another racer's wake: a mass-independent push while on the throttle above 40.
template <class Vehicle>
void Slipstream(Vehicle& v);

// How far the colliders of any racer reach from its origin, at most: the corners of the longest car's
// body box are 2.6 m out.
inline constexpr float kRacerReach = 3;
// Whether a racer other than `self` (or one below it) lies within kRacerReach of the ray from
// `origin` along the unit `direction` for `length` metres: whether the ray could meet one at all.
bool RacerNearRay(const Transform* self, const Vector3& origin, const Vector3& direction, float length);

template <class Vehicle>
void Nitro(Vehicle& v);

// One crash clip per contact point, louder the faster we were going.
template <class Vehicle>
void CrashSounds(Vehicle& v, const Collision& collision);

// Coasting without throttle or brake loses speed as an engine brake would.
template <class Vehicle>
void CoastingDrag(Vehicle& v);

// Part of each step's heading change is given to the velocity, so the body follows where it points. A sudden
// yaw of ten degrees or more (a wrap through 0/360, a crash) is left alone.
template <class Vehicle>
void TurnVelocityWithHeading(Vehicle& v, float share);

}  // namespace VehicleShared
