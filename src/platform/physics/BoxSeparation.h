#pragma once

#include <limits>

#include "platform/core/Vector3.h"

// A box anywhere in space: its centre, its three unit axes and its half size along each.
struct OrientedBox {
    Vector3 centre;
    Vector3 axes[3];
    Vector3 half;
};

// How far apart two boxes are along the axis that parts them most, by the separating-axis test over the
// boxes' faces and the cross products of their edges. Positive: the boxes do not meet and are at least
// that far apart (exactly that where faces or edges face each other); zero or less: they overlap, by
// that much along the axis they overlap least on. Once some axis shows them at least `enough` apart the
// test stops there and says so with a figure of `enough` or more.
float BoxSeparation(const OrientedBox& a, const OrientedBox& b, float enough = std::numeric_limits<float>::infinity());

// Whether either box's centre lies inside the other, a centimetre or more within each of its faces: then
// the boxes overlap for sure, and BoxSeparation would say so (a figure below zero). False tells nothing.
// A trigger zone holding a car answers this way for a fraction of the separating-axis test.
bool BoxesSurelyOverlap(const OrientedBox& a, const OrientedBox& b);
