#pragma once

#include "platform/ui/Graphic.h"

// A gauge needle: a bar from the rectangle's pivot outwards, as long as the rectangle is wide and as thick
// as it is high, turned by its transform's z rotation (degrees, counter-clockwise). The UI draws no rotated
// quads, so the bar is laid out of small overlapping squares.
class Needle : public Graphic {
    PITLANE_OBJECT(Needle, Graphic)
public:
    // Where the needle points at a rotation of 0: degrees counter-clockwise from the right.
    float baseAngle = 0;
    // The share of the length behind the pivot, as on a real gauge.
    float tail = 0.15f;

    void Populate(const DrawArgs& args, UIDrawList& list) const override;
    // The direction it points in now, degrees counter-clockwise from the right.
    float pointingAngle() const;
};
