/*
 * Draws a needle as a row of axis-aligned squares, stepping from the tail through the pivot to the
 * tip along the angle that pointingAngle gives.
 */
#include "platform/ui/Needle.h"

#include <cmath>

#include "platform/core/Mathf.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/Transform.h"
#include "platform/ui/RectTransform.h"

PITLANE_DEFINE_TYPE(Needle)

void Needle::Reflect(TypeBuilder<Needle>& type) {
    type.Field("baseAngle", &Needle::baseAngle).Field("tail", &Needle::tail);
}

float Needle::pointingAngle() const { return baseAngle + transform()->localEulerAngles().z; }

void Needle::Populate(const DrawArgs& args, UIDrawList& list) const {
    const RectTransform* rect = rectTransform();
    if (!rect) return;
    Color colour = DrawColor(args.alpha);
    if (colour.a <= 0) return;
    const float length = args.rect.width;
    // At least one pixel, which also keeps the step below above zero so that the loop ends.
    const float thickness = Mathf::Max(1.0f, args.rect.height);
    const Vector2 pivot(args.rect.x + rect->pivot.x * args.rect.width, args.rect.y + rect->pivot.y * args.rect.height);
    const float radians = pointingAngle() * Mathf::Deg2Rad;
    const Vector2 direction(std::cos(radians), std::sin(radians));
    const float step = thickness * 0.5f;
    // With a length of 100, a thickness of 4 and a tail of 0.15, this runs from -15 to 100 in
    // steps of 2. The squares are 4 wide up to the pivot and narrow to 2 at the tip, still as wide
    // as a step, so no gaps open.
    for (float along = -tail * length; along <= length; along += step) {
        // Thinner towards the tip.
        float half = thickness * 0.5f * (along > 0 ? 1 - 0.5f * along / length : 1);
        Vector2 centre = pivot + direction * along;
        UIQuad quad;
        quad.min = {centre.x - half, centre.y - half};
        quad.max = {centre.x + half, centre.y + half};
        quad.color = colour;
        quad.clipMin = args.clipMin;
        quad.clipMax = args.clipMax;
        list.Add(quad);
    }
}
