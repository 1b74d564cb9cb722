/*
 * Films the target from the nearest of a set of fixed spots. Update looks up whatever is still
 * missing, the player's vehicle and the spots, and LateUpdate then picks a spot afresh each frame,
 * so the view cuts as soon as another one is closer. Until both a target and at least one spot are
 * known, the camera stays where it is.
 */
#include "presentation/cameras/CinematicCamera.h"

#include "platform/core/Mathf.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

PITLANE_DEFINE_TYPE(CinematicCamera)

void CinematicCamera::Reflect(TypeBuilder<CinematicCamera>& type) {
    type.DrawingOnly(Behaviour::kLateUpdate);
    type.Field("target", &CinematicCamera::target)
        .Field("CameraPositionsParent", &CinematicCamera::CameraPositionsParent)
        .Field("spotsObjectName", &CinematicCamera::spotsObjectName);
}

namespace {

// Goes depth first and adds each child before its own children. The parent itself is left out, but
// nodes that merely group others count as spots too.
void AddDescendants(Transform* parent, std::vector<Ref<Transform>>& into) {
    for (size_t i = 0; i < parent->childCount(); ++i) {
        Transform* child = parent->GetChild(i);
        into.push_back(child);
        AddDescendants(child, into);
    }
}

}  // namespace

void CinematicCamera::Start() {
    if (CameraPositionsParent) CollectSpots(CameraPositionsParent);
}

void CinematicCamera::CollectSpots(Transform* parent) {
    cameraPositions.clear();
    AddDescendants(parent, cameraPositions);
}

void CinematicCamera::Update() {
    if (!target)
        if (GameObject* player = GameObject::FindWithTag("Player")) target = player->transform();
    // The track is switched on after the scene starts; its spots are found once it is.
    if (cameraPositions.empty() && !CameraPositionsParent && !spotsObjectName.empty())
        if (GameObject* spots = GameObject::Find(spotsObjectName)) {
            // Setting the parent also ends the search, as Update looks by name only while it is
            // empty.
            CameraPositionsParent = spots->transform();
            CollectSpots(spots->transform());
        }
}

// The angle widens with distance: 30 units gives 30 degrees, 60 gives 45 and 120 gives 52.5. The
// early return avoids dividing by zero when the target sits on the spot.
float CinematicCamera::WantedFieldOfView(float distanceToTarget) {
    if (distanceToTarget <= 0) return 30;
    return Mathf::Lerp(60, 30, 30 / distanceToTarget);
}

void CinematicCamera::LateUpdate() {
    if (!RenderSystem::enabled || !target || cameraPositions.empty()) return;
    Vector3 aim = target->position();
    Transform* nearest = nullptr;
    float best = Mathf::Infinity;
    for (const Ref<Transform>& spot : cameraPositions) {
        if (!spot) continue;
        // Squared lengths order the spots the same way as real distances and save a square root.
        // The strict comparison keeps the earlier spot on a tie.
        float squared = (spot->position() - aim).sqrMagnitude();
        if (squared < best) {
            best = squared;
            nearest = spot;
        }
    }
    if (!nearest) return;
    closestPosition = nearest;
    Transform* self = transform();
    // The move comes first, because both the aim and the distance below are measured from the new
    // position.
    self->SetPosition(nearest->position());
    self->LookAt(aim);
    if (auto* camera = GetComponent<Camera>()) {
        float wanted = WantedFieldOfView((aim - self->position()).magnitude());
        // Closes a fraction of the gap equal to the frame time: at 0.02 s, going from 30 towards
        // 60 gives 30.6. Unscaled time keeps the zoom easing while game time is stopped.
        camera->fieldOfView = Mathf::Lerp(camera->fieldOfView, wanted, Time::unscaledDeltaTime);
    }
}
