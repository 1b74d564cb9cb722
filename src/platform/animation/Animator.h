#pragma once

#include <array>

#include "platform/animation/HumanBodyBones.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// Poses a humanoid rig: the bones below its object, found by name (HumanBodyBones). Each frame, after the
// Updates, it puts the rig back in the pose it was built in, clears the goals, lets the IK listeners on its
// object set them,
// then reaches the hands and feet for their goals with two-bone IK and turns the head toward the look-at point.
// The listeners' LateUpdates run after it, on the finished pose.
class Animator : public Behaviour {
    PITLANE_OBJECT(Animator, Behaviour)
public:
    bool isHuman() const;
    Transform* GetBoneTransform(HumanBodyBones bone) const;

    void SetIKPosition(AvatarIKGoal goal, const Vector3& position);
    void SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation);
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    float GetIKPositionWeight(AvatarIKGoal goal) const { return goals_[Index(goal)].positionWeight; }
    float GetIKRotationWeight(AvatarIKGoal goal) const { return goals_[Index(goal)].rotationWeight; }
    void SetLookAtPosition(const Vector3& position) { lookAt_ = position; }
    void SetLookAtWeight(float weight) { lookAtWeight_ = weight; }
    float lookAtWeight() const { return lookAtWeight_; }

    // Finds the bones again (after the rig was rebuilt) and takes their current pose as the rest pose.
    void Rebind();

    void LateUpdate() override;

private:
    struct Goal {
        Vector3 position;
        Quaternion rotation;
        float positionWeight = 0;
        float rotationWeight = 0;
    };
    static int Index(AvatarIKGoal goal) { return static_cast<int>(goal); }
    void ResetPose();
    void SolveGoal(AvatarIKGoal goal, HumanBodyBones upper, HumanBodyBones lower, HumanBodyBones end);
    void SolveLookAt();

    static constexpr int kBones = static_cast<int>(HumanBodyBones::Count);
    std::array<Ref<Transform>, kBones> bones_;
    std::array<Quaternion, kBones> rest_;
    std::array<Goal, 4> goals_;
    Vector3 lookAt_;
    float lookAtWeight_ = 0;
    bool bound_ = false;
};
