/*
 * Follows the player's vehicle either from a smoothed chase position or from spots mounted on the
 * vehicle. Update finds the vehicle and gathers its spots, SwitchCameras and CycleCameraPositions
 * step through them, and LateUpdate places the camera for the view in force. The shared index ties
 * these together: -1 means chase, and 0 upwards selects an entry of fixedCamPosition.
 * CameraManager raises the same index itself before calling CycleCameraPositions.
 */
#include "presentation/cameras/PlayerCamera.h"

#include "platform/core/Mathf.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "presentation/cameras/CameraManager.h"
#include "presentation/cameras/ChildCameraPosition.h"
#include "replay/ReplayManager.h"

PITLANE_DEFINE_TYPE(PlayerCamera)

void PlayerCamera::Reflect(TypeBuilder<PlayerCamera>& type) {
    type.DrawingOnly(Behaviour::kLateUpdate);
    type.Field("cameraMode", &PlayerCamera::cameraMode)
        .Field("target", &PlayerCamera::target)
        .Field("distance", &PlayerCamera::distance)
        .Field("height", &PlayerCamera::height)
        .Field("lookAtHeight", &PlayerCamera::lookAtHeight)
        .Field("heightDamping", &PlayerCamera::heightDamping)
        .Field("rotationDamping", &PlayerCamera::rotationDamping)
        .Field("distanceZoomSpeed", &PlayerCamera::distanceZoomSpeed)
        .Field("distanceMultiplier", &PlayerCamera::distanceMultiplier)
        .Field("distanceBasedOnVelocity", &PlayerCamera::distanceBasedOnVelocity)
        .Field("currentDistance", &PlayerCamera::currentDistance)
        .Field("currentRotationAngle", &PlayerCamera::currentRotationAngle)
        .Field("velocityDir", &PlayerCamera::velocityDir)
        .Field("lookLeft", &PlayerCamera::lookLeft)
        .Field("lookRight", &PlayerCamera::lookRight)
        .Field("lookBack", &PlayerCamera::lookBack)
        .Field("xSpeed", &PlayerCamera::xSpeed)
        .Field("ySpeed", &PlayerCamera::ySpeed)
        .Field("yMinLimit", &PlayerCamera::yMinLimit)
        .Field("yMaxLimit", &PlayerCamera::yMaxLimit)
        .Field("xMinLimit", &PlayerCamera::xMinLimit)
        .Field("xMaxLimit", &PlayerCamera::xMaxLimit)
        .Field("allowOrbit", &PlayerCamera::allowOrbit)
        .Field("autoSnapRotation", &PlayerCamera::autoSnapRotation)
        .Field("orbitX", &PlayerCamera::orbitX)
        .Field("orbitY", &PlayerCamera::orbitY)
        .Field("index", &PlayerCamera::index)
        .Method("SwitchCameras", &PlayerCamera::SwitchCameras)
        .Method("CycleCameraPositions", &PlayerCamera::CycleCameraPositions);
}

void PlayerCamera::Start() {
    index = -1;
    if (auto* camera = GetComponent<Camera>()) camera->depth = -1;
}

void PlayerCamera::Update() {
    if (!target) FindTarget();
}

// The rigidbody and the spots are gathered together with the target, and Update calls this only
// while the target is empty. The order in which spots are found is the order the views cycle in.
void PlayerCamera::FindTarget() {
    GameObject* player = GameObject::FindWithTag("Player");
    if (!player) return;
    target = player->transform();
    rigid = player->GetComponent<Rigidbody>();
    fixedCamPosition.clear();
    for (ChildCameraPosition* spot : player->GetComponentsInChildren<ChildCameraPosition>(true))
        fixedCamPosition.push_back(spot->transform());
}

void PlayerCamera::SwitchCameras() {
    ++index;
    CycleCameraPositions();
}

// Expects the index to have been advanced already. With two spots it accepts 0 and 1, while 2
// falls through to chase and resets to -1. A spot that no longer exists ends the cycle early in
// the same way.
void PlayerCamera::CycleCameraPositions() {
    if (index >= 0 && index < static_cast<int>(fixedCamPosition.size()) && fixedCamPosition[index]) {
        auto* spot = fixedCamPosition[index]->GetComponent<ChildCameraPosition>();
        // Anything not marked FirstPerson is treated as Fixed, including a spot marked Chase.
        cameraMode = spot && spot->mode == CameraMode::FirstPerson ? CameraMode::FirstPerson : CameraMode::Fixed;
        return;
    }
    if (target) currentRotationAngle = target->eulerAngles().y;
    cameraMode = CameraMode::Chase;
    index = -1;
    ReplayManager* replay = ReplayManager::instance;
    // During playback the end of the cycle leads back to the cinematic camera; otherwise the chase
    // view stays on.
    if (replay && replay->replayState == ReplayState::Playing)
        if (CameraManager* cameras = CameraManager::instance) cameras->ActivateCinematicCamera();
}

void PlayerCamera::LateUpdate() {
    // Nobody looks through it in a simulated race.
    if (!RenderSystem::enabled || !target) return;
    float dt = Time::deltaTime;
    // The fixed and first-person routines index the list unchecked, so without a usable spot the
    // chase view is used whatever cameraMode says.
    bool spot = index >= 0 && index < static_cast<int>(fixedCamPosition.size()) && fixedCamPosition[index];
    switch (spot ? cameraMode : CameraMode::Chase) {
        case CameraMode::Chase:
            ChaseCamera(dt);
            break;
        case CameraMode::Fixed:
            FixedCamera();
            break;
        case CameraMode::FirstPerson:
            FirstPersonCamera(dt);
            break;
    }
}

void PlayerCamera::ChaseCamera(float dt) {
    Transform* self = transform();
    float targetYaw = target->eulerAngles().y;

    wantedHeight = target->position().y + height;
    // Height and heading start from the camera's actual pose, so after a mounted view the chase
    // eases on from there instead of jumping to an old value.
    currentHeight = self->position().y;
    currentRotationAngle = self->eulerAngles().y;
    // While a look flag is held, the angle set near the end of the previous frame stands, so a
    // look takes effect one frame later. Releasing it returns the goal to the vehicle's heading.
    if (!lookLeft && !lookRight && !lookBack) wantedRotationAngle = targetYaw;

    // Each smoothing step closes a share of the gap equal to damping times frame time: a damping
    // of 3 at 0.02 s closes 6 percent. LerpAngle takes the short way round, so 350 to 10 degrees
    // turns by 20 and not 340.
    currentRotationAngle = Mathf::LerpAngle(currentRotationAngle, wantedRotationAngle, rotationDamping * dt);
    currentHeight = Mathf::Lerp(currentHeight, wantedHeight, heightDamping * dt);

    Vector3 velocity = rigid ? rigid->velocity() : Vector3::zero;
    // Speed pulls the camera back: a distance of 5 with a multiplier of 0.1 gives 7 at a speed of
    // 20.
    float wantedDistance = distance + (distanceBasedOnVelocity ? velocity.magnitude() * distanceMultiplier : 0.0f);
    currentDistance = Mathf::Lerp(currentDistance, wantedDistance, distanceZoomSpeed * dt);

    currentRotation = Quaternion::Euler(0, currentRotationAngle, 0);
    velocityDir = target->InverseTransformDirection(velocity);

    // A later request wins: both sides held look back, as the input asks.
    if (lookLeft) wantedRotationAngle = targetYaw - 90;
    if (lookRight) wantedRotationAngle = targetYaw + 90;
    if (lookBack) wantedRotationAngle = targetYaw + 180;

    Vector3 aim = target->position();
    // Only the heading is used, so the vehicle's pitch and roll do not tip the camera's path. The
    // distance is measured horizontally, with the smoothed height set separately.
    wantedPosition = Vector3(aim.x, currentHeight, aim.z) - currentRotation * Vector3::forward * currentDistance;
    self->SetPosition(wantedPosition);
    self->LookAt(aim + Vector3::up * lookAtHeight);
}

void PlayerCamera::FixedCamera() {
    Transform* spot = fixedCamPosition[index];
    transform()->SetPositionAndRotation(spot->position(), spot->rotation());
}

// Adds a look offset to the mounted spot, with x as yaw and y as pitch. Input builds the offset
// up, and after a second without input it eases back to straight ahead if autoSnapRotation is on.
void PlayerCamera::FirstPersonCamera(float dt) {
    if (allowOrbit) {
        x += orbitX * xSpeed * dt;
        y -= orbitY * ySpeed * dt;
    }
    if (orbitX != 0 || orbitY != 0) {
        autoSnapTimer = 0;
    } else {
        autoSnapTimer += dt;
        if (autoSnapTimer >= 1 && autoSnapRotation) {
            // At 0.02 s this takes off 5 percent of the offset per frame, so 40 degrees becomes
            // 38.
            x = Mathf::Lerp(x, 0, dt * 2.5f);
            y = Mathf::Lerp(y, 0, dt * 2.5f);
        }
    }
    // Clamping the stored angles, not just the result, means input held against a limit does not
    // pile up and have to be undone first.
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    x = ClampAngle(x, xMinLimit, xMaxLimit);

    Transform* spot = fixedCamPosition[index];
    // The offset is applied in the spot's own frame, so the view turns and leans with the vehicle.
    transform()->SetPositionAndRotation(spot->position(), spot->rotation() * Quaternion::Euler(y, x, 0));
}

// Takes off at most one full turn before clamping: 370 becomes 10 and -370 becomes -10, while 800
// becomes 440 and is then cut to the limit.
float PlayerCamera::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return Mathf::Clamp(angle, min, max);
}
