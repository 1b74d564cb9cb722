#pragma once

// Implemented by behaviours that set an animator's IK goals: the animator on the same object calls it in its
// IK pass, after the pose is reset and before the goals are solved.
class AnimatorIKListener {
public:
    virtual ~AnimatorIKListener() = default;
    virtual void OnAnimatorIK(int layerIndex) = 0;
};
