/*
 * Turns a drag on the wheel's touch area into a steering value and hands it to the player's
 * vehicle. Update adds up the turn of the drag frame by frame in angle, or lets angle run back to
 * zero when nothing is pressed, then derives steerInput from it and rotates the spokes. LateUpdate
 * copies steerInput to the car or motorbike, and only while the player's input type is Mobile.
 */
#include "presentation/hud/SteeringWheel.h"

#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchField.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/PlayerControl.h"

PITLANE_DEFINE_TYPE(SteeringWheel)

void SteeringWheel::Reflect(TypeBuilder<SteeringWheel>& type) {
    type.Field("grip", &SteeringWheel::grip)
        .Field("spokes", &SteeringWheel::spokes)
        .Field("maxAngle", &SteeringWheel::maxAngle)
        .Field("returnSpeed", &SteeringWheel::returnSpeed)
        .Field("hubShare", &SteeringWheel::hubShare)
        .Field("angle", &SteeringWheel::angle)
        .Field("steerInput", &SteeringWheel::steerInput);
}

// Takes the signed angle between the two arms from the centre as atan2 of their cross and dot
// products, so neither arm needs normalising. From straight up (0,1) to the right (1,0) the cross
// product is -1 and the dot product 0, which gives -90 and so returns 90, a quarter turn
// clockwise.
float SteeringWheel::TurnBetween(Vector2 centre, Vector2 from, Vector2 to) {
    const Vector2 a = from - centre;
    const Vector2 b = to - centre;
    // Counter-clockwise is positive for atan2 on a bottom-left origin; the wheel counts clockwise.
    const float ccw = Mathf::Atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y) * Mathf::Rad2Deg;
    return -ccw;
}

float SteeringWheel::SteerFor(float wheelAngle, float lock) {
    // Guards the division: a wheel with no lock steers straight ahead.
    if (lock <= 0) return 0;
    // With a lock of 135, a wheel angle of 67.5 gives 0.5, and anything from 135 up gives 1.
    return Mathf::Clamp(wheelAngle / lock, -1.0f, 1.0f);
}

void SteeringWheel::Update() {
    TouchField* field = grip;
    const RectTransform* area = field ? field->GetComponent<RectTransform>() : nullptr;
    if (field && area && field->pressed()) {
        const Rect rect = area->screenRect();
        const Vector2 centre = rect.center();
        // The dead radius is a share of the shorter half side: a 200 by 100 area with hubShare 0.2
        // ignores the turn within 10 units of the centre.
        const float hub = hubShare * 0.5f * Mathf::Min(rect.width, rect.height);
        const Vector2 now = field->pointerPosition();
        // The first pressed frame only records the finger, since last_ still belongs to an earlier
        // grab and would make the wheel jump. Both ends of the step must lie outside the hub.
        // Clamping the running angle drops any drag beyond full lock, so turning back takes effect
        // at once.
        if (held_ && (now - centre).magnitude() > hub && (last_ - centre).magnitude() > hub)
            angle = Mathf::Clamp(angle + TurnBetween(centre, last_, now), -maxAngle, maxAngle);
        held_ = true;
        // Recorded inside the hub too, so a finger that crosses it resumes from its latest place
        // and not from where it went in.
        last_ = now;
    } else {
        held_ = false;
        // At 540 degrees per second a wheel let go at 135 is centred after a quarter of a second.
        angle = Mathf::MoveTowards(angle, 0, returnSpeed * Time::deltaTime);
    }
    steerInput = SteerFor(angle, maxAngle);
    // The sign flips because angle counts clockwise while a positive z rotation turns
    // counter-clockwise.
    for (Transform* spoke : spokes)
        if (spoke) spoke->SetLocalRotation(Quaternion::Euler(0, 0, -angle));
}

void SteeringWheel::LateUpdate() {
    GameObject* player = GameObject::FindWithTag("Player");
    if (!player) return;
    auto* control = player->GetComponent<PlayerControl>();
    if (!control || !control->enabled() || control->inputType != InputTypes::Mobile) return;
    if (auto* car = player->GetComponent<Car_Controller>()) car->steerInput = steerInput;
    if (auto* bike = player->GetComponent<Motorbike_Controller>()) bike->steerInput = steerInput;
}
