#pragma once

#include "platform/core/Vector3.h"

class Transform;

// Turns a chain of three joints (shoulder, elbow, wrist; hip, knee, ankle) so its end reaches a goal, keeping
// the bones' lengths and bending in the plane the chain already bends in. A goal out of reach leaves the chain
// straight, pointing at it.
class TwoBoneIK {
public:
    // Where the middle joint goes for a chain rooted at `root` with these bone lengths, reaching for `goal`,
    // bending toward `bendHint` (any point off the root-goal line). The end then sits at the returned `end`.
    static Vector3 MiddleJoint(const Vector3& root, float upperLength, float lowerLength, const Vector3& goal,
                               const Vector3& bendHint, Vector3& end);

    // Rotates `root` and `middle` (the end's parent chain) so that `end` moves as close to `goal` as the bones
    // allow.
    static void Solve(Transform* root, Transform* middle, Transform* end, const Vector3& goal);
};
