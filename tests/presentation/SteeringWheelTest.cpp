/*
 * Checks the on-screen steering wheel at three depths: its two pure functions on plain numbers, a
 * lone wheel dragged by a simulated finger, and the wheel in the shipped race scene. Pointer
 * events go into the wheel's touch area, and a frame has to run before the wheel's angle and steer
 * input are read. The scene test follows the same drag on to the player's car, and also checks
 * which control panel is active for each chosen controller.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/carphysics/CarPhysics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchField.h"
#include "presentation/hud/SteeringWheel.h"
#include "presentation/hud/TouchControls.h"
#include "support/EngineTest.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/InputManager.h"
#include "vehicles/MobileControlManager.h"
#include "vehicles/PlayerControl.h"
#include "vehicles/UIButton.h"

namespace {

TEST(SteeringWheelMaths, ADragRoundTheCentreTurnsTheWheelByItsAngleClockwisePositive) {
    struct Case {
        const char* what;
        Vector2 from, to;
        float degrees;
    };
    // Offsets are from the centre with y pointing up. The short drag is atan(10/100) = 5.71
    // degrees. The far-left case crosses the line where an angle wraps from +180 to -180, so plain
    // subtraction would give nearly 360 instead of -1.15.
    const Case cases[] = {
        {"top to right: a quarter turn right", {0, 100}, {100, 0}, 90},
        {"top to left: a quarter turn left", {0, 100}, {-100, 0}, -90},
        {"right to bottom", {100, 0}, {0, -100}, 90},
        {"a short drag along the top", {0, 100}, {10, 100}, 5.7106f},
        {"down past the far left is a small left turn, not nearly a whole one", {-100, 1}, {-100, -1}, -1.1458f},
        {"farther out along the same ray turns nothing", {0, 50}, {0, 150}, 0},
    };
    const Vector2 centre(400, 300);
    for (const Case& c : cases)
        EXPECT_NEAR(SteeringWheel::TurnBetween(centre, centre + c.from, centre + c.to), c.degrees, 0.01f) << c.what;

    struct Steer {
        float angle, lock, steer;
    };
    // Steer is angle over lock, held to the range -1 to 1: 67.5 of 135 gives 0.5 and 200 of 135
    // gives 1. A lock of 0 has to give 0, not a division by zero.
    const Steer steers[] = {{0, 135, 0},   {67.5f, 135, 0.5f}, {-135, 135, -1},
                            {200, 135, 1}, {-500, 135, -1},    {30, 0, 0}};
    for (const Steer& s : steers)
        EXPECT_FLOAT_EQ(SteeringWheel::SteerFor(s.angle, s.lock), s.steer) << s.angle << " of " << s.lock;
}

// A wheel on a canvas, held and dragged through its touch area as the UI's event system would.
class SteeringWheelTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        GameObject* object = GameObject::Create("Wheel");
        auto* rect = object->AddComponent<RectTransform>();
        object->transform()->SetParent(canvas->transform(), false);
        rect->anchorMin = rect->anchorMax = rect->pivot = Vector2(0, 0);
        rect->anchoredPosition = Vector2(60, 60);
        rect->sizeDelta = Vector2(380, 380);
        field = object->AddComponent<TouchField>();
        wheel = object->AddComponent<SteeringWheel>();
        wheel->grip = field;
        GameObject* spoke = GameObject::Create("Spoke");
        spoke->transform()->SetParent(object->transform(), false);
        wheel->spokes = {spoke->transform()};
        Step(1);
        // Centre and radius come from the rectangle on screen, not from the 60 and 380 above, so
        // the finger positions follow whatever scale the canvas applies.
        centre = rect->screenRect().center();
        radius = rect->screenRect().width * 0.5f;
    }

    // The finger at `degrees` clockwise from the top of the rim, a frame later.
    void FingerAt(float degrees, bool first = false) {
        const float r = degrees * Mathf::Deg2Rad;
        PointerEventData event;
        event.pointerId = 0;
        // Sine goes to x and cosine to y, so 0 degrees is the top and 90 is the right-hand side.
        // The finger sits at 0.8 of the radius, inside the touch area and well clear of the hub.
        event.position = centre + Vector2(Mathf::Sin(r), Mathf::Cos(r)) * (radius * 0.8f);
        if (first)
            field->OnPointerDown(event);
        else
            field->OnDrag(event);
        Step(1);
    }
    void LetGo() {
        PointerEventData event;
        event.pointerId = 0;
        field->OnPointerUp(event);
    }

    TouchField* field = nullptr;
    SteeringWheel* wheel = nullptr;
    Vector2 centre;
    float radius = 0;
};

TEST_F(SteeringWheelTest, DraggingTheRimSteersUpToFullLockAndLettingGoReturnsToTheCentre) {
    FingerAt(0, true);
    EXPECT_FLOAT_EQ(wheel->angle, 0) << "grabbing does not turn it";
    // The drag goes in steps of 10 degrees because a turn is measured the short way round; one
    // jump of more than half a circle would count as a turn the other way.
    for (float a = 10; a <= 60; a += 10) FingerAt(a);
    EXPECT_NEAR(wheel->angle, 60, 0.1f);
    EXPECT_NEAR(wheel->steerInput, 60 / wheel->maxAngle, 0.001f);
    // A positive z rotation is anticlockwise, so 60 degrees clockwise is -60, which reads back as
    // 300.
    EXPECT_NEAR(wheel->spokes[0]->localEulerAngles().z, 300, 0.1f) << "drawn turned clockwise";
    // On round past full lock: it stops there.
    for (float a = 70; a <= 200; a += 10) FingerAt(a);
    EXPECT_FLOAT_EQ(wheel->angle, wheel->maxAngle);
    EXPECT_FLOAT_EQ(wheel->steerInput, 1);
    // Back the other way: the wheel follows at once, it does not wait to unwind the extra drag.
    FingerAt(190);
    // The angle is limited on each move, not just on output. With a lock of 135, the finger at 200
    // leaves the wheel at 135 and moving back to 190 gives 125; a stored total of 190 would still
    // read as full lock.
    EXPECT_NEAR(wheel->angle, wheel->maxAngle - 10, 0.1f);

    LetGo();
    Step(1);
    EXPECT_LT(wheel->angle, wheel->maxAngle - 10) << "springs back";
    RunSeconds(1);
    // The return has to land on the centre within the second; easing that only creeps towards it
    // would leave a small steer on the car.
    EXPECT_FLOAT_EQ(wheel->angle, 0);
    EXPECT_FLOAT_EQ(wheel->steerInput, 0);
}

TEST_F(SteeringWheelTest, AFingerOnTheHubDoesNotSpinTheWheel) {
    PointerEventData event;
    event.pointerId = 0;
    // About 4 pixels from the centre, where a tiny movement is a huge change of angle. Taken at
    // face value, the next drag would be a turn of 180 degrees.
    event.position = centre + Vector2(3, 3);
    field->OnPointerDown(event);
    Step(1);
    event.position = centre + Vector2(-3, -3);  // half a turn about the centre, a few pixels apart
    field->OnDrag(event);
    Step(1);
    EXPECT_FLOAT_EQ(wheel->angle, 0);
}

TEST_F(EngineTest, TheShippedRaceShowsTheWheelWhenChosenAndItSteersThePlayersCar) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(8);  // past the cut-scene and the countdown
    CarPhysics::SelectMobileController(MobileControllerKind::SteeringWheel);
    auto controls = Object::FindObjectsOfType<TouchControls>();
    ASSERT_EQ(controls.size(), 1u);
    TouchControls* touch = controls[0];
    ASSERT_NE(touch->wheelPanel.get(), nullptr);
    // The controller is chosen before this call, and the panel checks below rely on that order.
    touch->Show(true);
    MobileControlManager* mobile = MobileControlManager::instance;
    ASSERT_NE(mobile, nullptr);
    EXPECT_TRUE(touch->wheelPanel->activeSelf());
    EXPECT_FALSE(mobile->touchPanel->activeSelf());
    EXPECT_FALSE(mobile->tiltPanel->activeSelf());
    // The pedals read are the ones beside the wheel.
    const MobileInput& slots = InputManager::instance->mobileInput;
    ASSERT_TRUE(slots.accelerate && slots.brake);
    EXPECT_TRUE(slots.accelerate->transform()->IsChildOf(touch->wheelPanel->transform()));
    EXPECT_TRUE(slots.brake->transform()->IsChildOf(touch->wheelPanel->transform()));

    auto* wheel = touch->wheelPanel->GetComponentInChildren<SteeringWheel>();
    ASSERT_TRUE(wheel && wheel->grip);
    auto* rect = wheel->grip->GetComponent<RectTransform>();
    const Rect area = rect->screenRect();
    ASSERT_GT(area.width, 100) << "big enough for a thumb";
    PointerEventData event;
    event.pointerId = 0;
    event.position = area.center() + Vector2(0, area.height * 0.4f);
    wheel->grip->OnPointerDown(event);
    Step(1);
    event.position = area.center() + Vector2(area.width * 0.4f, 0);  // a quarter turn right
    wheel->grip->OnDrag(event);
    Step(1);
    GameObject* player = GameObject::FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    auto* car = player->GetComponent<Car_Controller>();
    ASSERT_NE(car, nullptr);
    EXPECT_NEAR(wheel->steerInput, 90 / wheel->maxAngle, 0.01f);
    // The tolerance is tight because the car should take over the wheel's value unchanged, within
    // the same frame as the drag.
    EXPECT_NEAR(car->steerInput, wheel->steerInput, 1e-6f) << "the car steers with the wheel";

    // Back to the buttons: the wheel goes away again.
    CarPhysics::SelectMobileController(MobileControllerKind::TouchButtons);
    touch->Show(true);
    EXPECT_FALSE(touch->wheelPanel->activeSelf());
    EXPECT_TRUE(mobile->touchPanel->activeSelf());
}

}  // namespace
