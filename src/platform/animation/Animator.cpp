/*
 * Poses a rig by code, starting afresh each frame from the rotations stored when the bones were
 * bound. LateUpdate drives it all: it binds on first use, restores the rest pose, gathers goals
 * from the listeners, then solves the four limbs and the head. The restore matters because the
 * solvers blend from the current pose, and without it each frame's result would pile onto the
 * last.
 */
#include "platform/animation/Animator.h"

#include <string_view>

#include "platform/animation/AnimatorIKListener.h"
#include "platform/animation/TwoBoneIK.h"
#include "platform/core/Mathf.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

PITLANE_DEFINE_TYPE(Animator)

void Animator::Reflect(TypeBuilder<Animator>& type) {
    type.DrawingOnly(Behaviour::kLateUpdate);
    // Poses before the LateUpdates of the scripts that read the pose.
    type.ExecutionOrder(-50);
}

namespace {

// Depth first: a child is tested before its own subtree, and that subtree before the next sibling,
// so the first match in that order wins. The starting transform itself is not tested.
Transform* FindByName(Transform* under, std::string_view name) {
    for (size_t i = 0; i < under->childCount(); ++i) {
        Transform* child = under->GetChild(i);
        if (child->gameObject()->name == name) return child;
        if (Transform* found = FindByName(child, name)) return found;
    }
    return nullptr;
}

}  // namespace

// Call this only while the rig stands in its rest pose, since whatever rotation a bone has now
// becomes its rest. bound_ is set even if bones were not found, so LateUpdate does not search
// again by itself.
void Animator::Rebind() {
    for (int i = 0; i < kBones; ++i) {
        bones_[i] = FindByName(transform(), HumanBoneName(static_cast<HumanBodyBones>(i)));
        if (bones_[i]) rest_[i] = bones_[i]->localRotation();
    }
    bound_ = true;
}

bool Animator::isHuman() const {
    for (const Ref<Transform>& bone : bones_)
        if (!bone) return false;
    return bound_;
}

// An index out of range, Count included, gives null, as does a bone that was not found.
Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
    int index = static_cast<int>(bone);
    return index >= 0 && index < kBones ? bones_[index].get() : nullptr;
}

// Positions and rotations stay until overwritten, but LateUpdate zeroes the weights, so a goal
// acts only if its weight is set from OnAnimatorIK.
void Animator::SetIKPosition(AvatarIKGoal goal, const Vector3& position) { goals_[Index(goal)].position = position; }
void Animator::SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation) { goals_[Index(goal)].rotation = rotation; }
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    goals_[Index(goal)].positionWeight = Mathf::Clamp01(weight);
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    goals_[Index(goal)].rotationWeight = Mathf::Clamp01(weight);
}

// Restores rotations only; a bone's position or scale changed elsewhere stays changed.
void Animator::ResetPose() {
    for (int i = 0; i < kBones; ++i)
        if (bones_[i]) bones_[i]->SetLocalRotation(rest_[i]);
}

// The weight moves the target, not the solved angles: with the hand at x 0, a goal at x 2 and
// weight 0.5, the limb reaches for x 1. The end bone's rotation comes last, so solving the limb
// cannot disturb it. A limb lacking one of its bones is skipped.
void Animator::SolveGoal(AvatarIKGoal goal, HumanBodyBones upper, HumanBodyBones lower, HumanBodyBones end) {
    const Goal& g = goals_[Index(goal)];
    Transform* a = GetBoneTransform(upper);
    Transform* b = GetBoneTransform(lower);
    Transform* c = GetBoneTransform(end);
    if (!a || !b || !c) return;
    if (g.positionWeight > 0) {
        Vector3 target = Vector3::Lerp(c->position(), g.position, g.positionWeight);
        TwoBoneIK::Solve(a, b, c, target);
    }
    if (g.rotationWeight > 0) c->SetRotation(Quaternion::Slerp(c->rotation(), g.rotation, g.rotationWeight));
}

void Animator::SolveLookAt() {
    Transform* head = GetBoneTransform(HumanBodyBones::Head);
    if (!head || lookAtWeight_ <= 0) return;
    Vector3 toward = lookAt_ - head->position();
    // Closer than about 0.0001 units, the point gives no usable direction.
    if (toward.sqrMagnitude() < 1e-8f) return;
    // Taking up from the head's parent lets the head lean with the body.
    Quaternion facing = Quaternion::LookRotation(toward, head->parent() ? head->parent()->up() : Vector3::up);
    // A head turns most of the way; the eyes would do the rest.
    head->SetRotation(Quaternion::Slerp(head->rotation(), facing, lookAtWeight_ * 0.85f));
}

void Animator::LateUpdate() {
    // Nobody sees the pose in a simulated race.
    if (!RenderSystem::enabled) return;
    if (!bound_) Rebind();
    ResetPose();
    // Goals hold for one pass: the listeners set them again every frame.
    for (Goal& goal : goals_) goal.positionWeight = goal.rotationWeight = 0;
    lookAtWeight_ = 0;
    // A listener is called only if it is also an active, enabled Behaviour.
    for (const auto& component : gameObject()->components())
        if (auto* listener = dynamic_cast<AnimatorIKListener*>(component.get()))
            if (auto* behaviour = dynamic_cast<Behaviour*>(component.get());
                behaviour && behaviour->isActiveAndEnabled())
                listener->OnAnimatorIK(0);
    SolveGoal(AvatarIKGoal::LeftHand, HumanBodyBones::LeftUpperArm, HumanBodyBones::LeftLowerArm,
              HumanBodyBones::LeftHand);
    SolveGoal(AvatarIKGoal::RightHand, HumanBodyBones::RightUpperArm, HumanBodyBones::RightLowerArm,
              HumanBodyBones::RightHand);
    SolveGoal(AvatarIKGoal::LeftFoot, HumanBodyBones::LeftUpperLeg, HumanBodyBones::LeftLowerLeg,
              HumanBodyBones::LeftFoot);
    SolveGoal(AvatarIKGoal::RightFoot, HumanBodyBones::RightUpperLeg, HumanBodyBones::RightLowerLeg,
              HumanBodyBones::RightFoot);
    SolveLookAt();
}
