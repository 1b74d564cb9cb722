#pragma once

#include <vector>

#include "platform/core/Vector2.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class TouchField;

// The on-screen steering wheel: the player grabs the rim with a finger (or the mouse) and drags it round.
// The turn of the drag about the wheel's centre turns the wheel, up to full lock either way; let go, it
// springs back to straight ahead. It steers the player's car, while the pedals beside it are ordinary
// hold buttons that the touch controls bind.
class SteeringWheel : public Behaviour {
    PITLANE_OBJECT(SteeringWheel, Behaviour)
public:
    Ref<TouchField> grip;                // the wheel's area that takes the finger
    std::vector<Ref<Transform>> spokes;  // drawn turning with the wheel
    float maxAngle = 135;                // wheel degrees at full lock
    float returnSpeed = 540;             // degrees per second back to the centre once let go
    // The share of the radius round the hub where a finger does not turn the wheel: there the smallest
    // movement is a large angle.
    float hubShare = 0.2f;
    float angle = 0;       // clockwise degrees, as the player sees it
    float steerInput = 0;  // -1 full left .. 1 full right

    void Update() override;
    // After the player input has written its own steering, which reads no wheel.
    void LateUpdate() override;

    // How far a drag from `from` to `to` turns round `centre`: clockwise degrees on the screen
    // (bottom-left origin), in -180..180.
    static float TurnBetween(Vector2 centre, Vector2 from, Vector2 to);
    // The steering for a wheel angle.
    static float SteerFor(float angle, float maxAngle);

private:
    bool held_ = false;
    Vector2 last_;
};
