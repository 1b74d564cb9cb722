#pragma once

// The bones of a humanoid rig. A rig's bone objects carry these names, so an animator finds them by name.
enum class HumanBodyBones {
    Hips = 0,
    Spine,
    Chest,
    Neck,
    Head,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    Count
};

inline const char* HumanBoneName(HumanBodyBones bone) {
    static const char* const names[] = {
        "Hips",         "Spine",    "Chest",         "Neck",          "Head",      "LeftUpperArm",
        "LeftLowerArm", "LeftHand", "RightUpperArm", "RightLowerArm", "RightHand", "LeftUpperLeg",
        "LeftLowerLeg", "LeftFoot", "RightUpperLeg", "RightLowerLeg", "RightFoot"};
    int index = static_cast<int>(bone);
    return index >= 0 && index < static_cast<int>(HumanBodyBones::Count) ? names[index] : "";
}

// The four limb ends an animator can pull to a goal.
enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };
