/*
 * Solves a three-joint limb with the law of cosines and applies the answer as two rotations. Solve
 * measures the bone lengths from the joints' positions and asks MiddleJoint where the middle and
 * the end should land. It passes the middle's present position as the hint, so the limb goes on
 * bending to the same side.
 */
#include "platform/animation/TwoBoneIK.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Quaternion.h"
#include "platform/scene/Transform.h"

Vector3 TwoBoneIK::MiddleJoint(const Vector3& root, float upperLength, float lowerLength, const Vector3& goal,
                               const Vector3& bendHint, Vector3& end) {
    Vector3 toGoal = goal - root;
    float reach = toGoal.magnitude();
    Vector3 direction = reach > 1e-6f ? toGoal / reach : Vector3::forward;
    float longest = upperLength + lowerLength;
    float shortest = std::fabs(upperLength - lowerLength);
    // The lower bound keeps the distance above zero when both bones are equally long, since the
    // cosine below divides by it.
    float distance = std::clamp(reach, shortest + 1e-5f, longest);

    Vector3 bend = bendHint - root;
    bend = bend - direction * Vector3::Dot(bend, direction);
    if (bend.sqrMagnitude() < 1e-10f) {
        // No plane to bend in: any one at right angles to the reach will do.
        bend = Vector3::Cross(direction, std::fabs(direction.y) < 0.9f ? Vector3::up : Vector3::right);
    }
    bend = bend.normalized();

    // Bones of 3 and 4 at distance 5 give a cosine of 18 / 30 = 0.6 and a sine of 0.8, so the
    // joint sits 1.8 along the reach and 2.4 to the side.
    float cosRoot =
        (upperLength * upperLength + distance * distance - lowerLength * lowerLength) / (2 * upperLength * distance);
    cosRoot = std::clamp(cosRoot, -1.0f, 1.0f);
    float sinRoot = std::sqrt(1 - cosRoot * cosRoot);
    end = root + direction * distance;
    return root + direction * (upperLength * cosRoot) + bend * (upperLength * sinRoot);
}

void TwoBoneIK::Solve(Transform* root, Transform* middle, Transform* end, const Vector3& goal) {
    if (!root || !middle || !end) return;
    Vector3 a = root->position(), b = middle->position(), c = end->position();
    float upper = (b - a).magnitude(), lower = (c - b).magnitude();
    if (upper < 1e-6f || lower < 1e-6f) return;
    Vector3 wantedEnd;
    Vector3 wantedMiddle = MiddleJoint(a, upper, lower, goal, b, wantedEnd);

    root->SetRotation(Quaternion::FromToRotation(b - a, wantedMiddle - a) * root->rotation());
    // Read again, because turning the root has carried both lower joints along.
    Vector3 movedMiddle = middle->position(), movedEnd = end->position();
    middle->SetRotation(Quaternion::FromToRotation(movedEnd - movedMiddle, wantedEnd - movedMiddle) *
                        middle->rotation());
}
