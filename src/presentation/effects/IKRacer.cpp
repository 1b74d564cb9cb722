/*
 * Poses a character on its car or motorbike. Awake finds the animator and the vehicle's
 * controller, Update fixes the seat and moves the look target with the steering, OnAnimatorIK
 * pulls hands, feet and head to their targets, and LateUpdate copies finger rotations from
 * reference hands. The look target links two of these steps: Update moves it in local space and
 * OnAnimatorIK reads its world position.
 */
#include "presentation/effects/IKRacer.h"

#include <vector>

#include "platform/animation/Animator.h"
#include "platform/core/Mathf.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

PITLANE_DEFINE_TYPE(IKRacer)

void IKRacer::Reflect(TypeBuilder<IKRacer>& type) {
    // The same two callbacks also return at once when RenderSystem::enabled is false.
    type.DrawingOnly(Behaviour::kUpdate | Behaviour::kLateUpdate);
    type.Field("enableIK", &IKRacer::enableIK)
        .Field("rightHandTarget", &IKRacer::rightHandTarget)
        .Field("leftHandTarget", &IKRacer::leftHandTarget)
        .Field("leftFootTarget", &IKRacer::leftFootTarget)
        .Field("rightFootTarget", &IKRacer::rightFootTarget)
        .Field("driverLookTarget", &IKRacer::driverLookTarget)
        .Field("seatPosition", &IKRacer::seatPosition)
        .Field("leftHandRef", &IKRacer::leftHandRef)
        .Field("rightHandRef", &IKRacer::rightHandRef);
}

namespace {

// Parent first, then each child's whole subtree, so index 0 is the root itself. A hand with
// children A (holding A1) and B gives hand, A, A1, B. The root must not be null.
void Flatten(Transform* from, std::vector<Transform*>& into) {
    into.push_back(from);
    for (size_t i = 0; i < from->childCount(); ++i) Flatten(from->GetChild(i), into);
}

}  // namespace

void IKRacer::Awake() {
    animator = GetComponent<Animator>();
    // The vehicle is the nearest ancestor with a controller: the scene groups vehicles under other objects.
    car_controller = GetComponentInParent<Car_Controller>();
    bike_controller = GetComponentInParent<Motorbike_Controller>();
    // The resting x is kept because Update measures the steering from it; measuring from the
    // current x would let the target wander further each frame.
    if (driverLookTarget) initialDriverLookX = driverLookTarget->localPosition().x;
}

void IKRacer::Update() {
    if (!RenderSystem::enabled) return;
    transform()->SetLocalPosition(seatPosition);
    steer = 0;
    if (car_controller) steer = car_controller->steerInput;
    // Read second, so a motorbike controller wins if both kinds are found; with neither, steer
    // stays 0 and the head returns to the middle.
    if (bike_controller) steer = bike_controller->steerInput;
    if (driverLookTarget) {
        Vector3 look = driverLookTarget->localPosition();
        Vector3 wanted(initialDriverLookX + steer, look.y, look.z);
        // Covers a share of the remaining way each frame: at 0.02 s that is 6%, so a full steer of
        // 1 moves x by 0.06, then to about 0.116.
        driverLookTarget->SetLocalPosition(Vector3::Lerp(look, wanted, Time::deltaTime * 3));
    }
}

void IKRacer::OnAnimatorIK(int) {
    if (!animator) return;
    if (!enableIK) {
        animator->SetIKPositionWeight(AvatarIKGoal::RightHand, 0);
        animator->SetIKRotationWeight(AvatarIKGoal::RightHand, 0);
        animator->SetLookAtWeight(0);
        return;
    }
    if (driverLookTarget) {
        animator->SetLookAtWeight(1);
        animator->SetLookAtPosition(driverLookTarget->position());
    }
    auto reach = [this](AvatarIKGoal goal, Transform* target) {
        animator->SetIKPositionWeight(goal, 1);
        animator->SetIKRotationWeight(goal, 1);
        animator->SetIKPosition(goal, target->position());
        animator->SetIKRotation(goal, target->rotation());
    };
    // Hands are handled as a pair, as are the feet below: with one target missing, neither limb of
    // the pair is set here.
    if (rightHandTarget && leftHandTarget) {
        reach(AvatarIKGoal::RightHand, rightHandTarget);
        reach(AvatarIKGoal::LeftHand, leftHandTarget);
    }
    if (leftFootTarget && rightFootTarget) {
        reach(AvatarIKGoal::LeftFoot, leftFootTarget);
        reach(AvatarIKGoal::RightFoot, rightFootTarget);
    }
}

void IKRacer::LateUpdate() {
    if (!RenderSystem::enabled || !animator || !leftHandRef || !rightHandRef) return;
    Transform* leftHand = animator->GetBoneTransform(HumanBodyBones::LeftHand);
    Transform* rightHand = animator->GetBoneTransform(HumanBodyBones::RightHand);
    if (!leftHand || !rightHand) return;
    std::vector<Transform*> left, leftRef, right, rightRef;
    Flatten(leftHand, left);
    Flatten(leftHandRef, leftRef);
    Flatten(rightHand, right);
    Flatten(rightHandRef, rightRef);
    // The hand bones themselves keep the IK's rotation; only what hangs below them follows the references.
    for (size_t i = 1; i < left.size(); ++i) {
        // Bones are matched by position in the flattened lists, so a reference hand needs the same
        // child order as the real one. The size checks keep a shorter list from being read past
        // its end.
        if (i < leftRef.size()) left[i]->SetLocalRotation(leftRef[i]->localRotation());
        if (i < right.size() && i < rightRef.size()) right[i]->SetLocalRotation(rightRef[i]->localRotation());
    }
}
